package java.util.zip;

import java.io.FilterOutputStream;
import java.io.IOException;
import java.io.OutputStream;

/** An output stream that keeps a checksum of the bytes written through it. */
public class CheckedOutputStream extends FilterOutputStream {
  private final Checksum cksum;

  public CheckedOutputStream(OutputStream out, Checksum cksum) {
    super(out);
    this.cksum = cksum;
  }

  @Override
  public void write(int b) throws IOException {
    out.write(b);
    cksum.update(b);
  }

  @Override
  public void write(byte[] b, int off, int len) throws IOException {
    out.write(b, off, len);
    cksum.update(b, off, len);
  }

  public Checksum getChecksum() {
    return cksum;
  }
}
