package java.util.zip;

import java.io.IOException;
import java.io.OutputStream;

/**
 * Writes one GZIP member: a ten-byte header (no name, time 0, OS byte 0), the raw deflated
 * data, and the trailer (CRC-32 and length modulo 2^32, little-endian).
 */
public class GZIPOutputStream extends DeflaterOutputStream {
  protected CRC32 crc = new CRC32();

  private static final int TRAILER_SIZE = 8;
  private static final byte[] HEADER = {(byte) 0x1f, (byte) 0x8b, 8, 0, 0, 0, 0, 0, 0, 0};

  public GZIPOutputStream(OutputStream out, int size, boolean syncFlush) throws IOException {
    super(out, new Deflater(Deflater.DEFAULT_COMPRESSION, true), size, syncFlush);
    usesDefaultDeflater = true;
    out.write(HEADER);
    crc.reset();
  }

  public GZIPOutputStream(OutputStream out, int size) throws IOException {
    this(out, size, false);
  }

  public GZIPOutputStream(OutputStream out, boolean syncFlush) throws IOException {
    this(out, 512, syncFlush);
  }

  public GZIPOutputStream(OutputStream out) throws IOException {
    this(out, 512, false);
  }

  @Override
  public synchronized void write(byte[] buf, int off, int len) throws IOException {
    super.write(buf, off, len);
    crc.update(buf, off, len);
  }

  @Override
  public void finish() throws IOException {
    if (!def.finished()) {
      def.finish();
      while (!def.finished()) {
        int n = def.deflate(buf, 0, buf.length);
        if (def.finished() && n <= buf.length - TRAILER_SIZE) {
          writeTrailer(buf, n);
          out.write(buf, 0, n + TRAILER_SIZE);
          return;
        }
        if (n > 0) {
          out.write(buf, 0, n);
        }
      }
      byte[] trailer = new byte[TRAILER_SIZE];
      writeTrailer(trailer, 0);
      out.write(trailer);
    }
  }

  private void writeTrailer(byte[] b, int at) {
    putInt((int) crc.getValue(), b, at);
    putInt(def.getTotalIn(), b, at + 4);
  }

  private static void putInt(int v, byte[] b, int at) {
    b[at] = (byte) v;
    b[at + 1] = (byte) (v >> 8);
    b[at + 2] = (byte) (v >> 16);
    b[at + 3] = (byte) (v >> 24);
  }
}
