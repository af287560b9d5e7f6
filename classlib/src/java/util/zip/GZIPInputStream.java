package java.util.zip;

import java.io.EOFException;
import java.io.IOException;
import java.io.InputStream;

/** Reads GZIP data: every member of a multi-member stream, header and trailer checked. */
public class GZIPInputStream extends InflaterInputStream {
  public static final int GZIP_MAGIC = 0x8b1f;

  private static final int FHCRC = 2;
  private static final int FEXTRA = 4;
  private static final int FNAME = 8;
  private static final int FCOMMENT = 16;

  protected CRC32 crc = new CRC32();
  protected boolean eos;
  private boolean closed;

  public GZIPInputStream(InputStream in, int size) throws IOException {
    super(in, new Inflater(true), size);
    usesDefaultInflater = true;
    readHeader(in);
  }

  public GZIPInputStream(InputStream in) throws IOException {
    this(in, 512);
  }

  private void ensureOpen() throws IOException {
    if (closed) {
      throw new IOException("Stream closed");
    }
  }

  @Override
  public int read(byte[] buf, int off, int len) throws IOException {
    ensureOpen();
    if (eos) {
      return -1;
    }
    int n = super.read(buf, off, len);
    if (n == -1) {
      if (readTrailer()) {
        eos = true;
      } else {
        return this.read(buf, off, len);
      }
    } else {
      crc.update(buf, off, n);
    }
    return n;
  }

  @Override
  public void close() throws IOException {
    if (!closed) {
      super.close();
      eos = true;
      closed = true;
    }
  }

  /** Reads a member header; its length. */
  private int readHeader(InputStream source) throws IOException {
    CheckedInputStream in = new CheckedInputStream(source, crc);
    crc.reset();
    if (readUShort(in) != GZIP_MAGIC) {
      throw new ZipException("Not in GZIP format");
    }
    if (readUByte(in) != 8) {
      throw new ZipException("Unsupported compression method");
    }
    int flg = readUByte(in);
    skipBytes(in, 6);
    int n = 2 + 2 + 6;
    if ((flg & FEXTRA) == FEXTRA) {
      int v = readUShort(in);
      skipBytes(in, v);
      n += v + 2;
    }
    if ((flg & FNAME) == FNAME) {
      do {
        n++;
      } while (readUByte(in) != 0);
    }
    if ((flg & FCOMMENT) == FCOMMENT) {
      do {
        n++;
      } while (readUByte(in) != 0);
    }
    if ((flg & FHCRC) == FHCRC) {
      int v = (int) crc.getValue() & 0xffff;
      if (readUShort(in) != v) {
        throw new ZipException("Corrupt GZIP header");
      }
      n += 2;
    }
    crc.reset();
    return n;
  }

  /** Checks the trailer; true at the end of the data, false when another member follows. */
  private boolean readTrailer() throws IOException {
    InputStream source = this.in;
    int n = inf.getRemaining();
    if (n > 0) {
      source = new Concatenation(buf, len - n, n, this.in);
    }
    if (readUInt(source) != crc.getValue()
        || readUInt(source) != (inf.getBytesWritten() & 0xffffffffL)) {
      throw new ZipException("Corrupt GZIP trailer");
    }
    if (this.in.available() > 0 || n > 26) {
      int m = 8;
      try {
        m += readHeader(source);
      } catch (IOException e) {
        return true;
      }
      inf.reset();
      if (n > m) {
        inf.setInput(buf, len - n + m, n - m);
      }
      return false;
    }
    return true;
  }

  private long readUInt(InputStream in) throws IOException {
    long s = readUShort(in);
    return ((long) readUShort(in) << 16) | s;
  }

  private int readUShort(InputStream in) throws IOException {
    int b = readUByte(in);
    return (readUByte(in) << 8) | b;
  }

  private int readUByte(InputStream in) throws IOException {
    int b = in.read();
    if (b == -1) {
      throw new EOFException();
    }
    if (b < -1 || b > 255) {
      throw new IOException(this.in.getClass().getName()
          + ".read() returned value out of range -1..255: " + b);
    }
    return b;
  }

  private byte[] tmpbuf = new byte[128];

  private void skipBytes(InputStream in, int n) throws IOException {
    while (n > 0) {
      int got = in.read(tmpbuf, 0, n < tmpbuf.length ? n : tmpbuf.length);
      if (got == -1) {
        throw new EOFException();
      }
      n -= got;
    }
  }

  /** The unread tail of the input buffer, then the underlying stream (which it does not close). */
  private static final class Concatenation extends InputStream {
    private final byte[] head;
    private int at;
    private final int end;
    private final InputStream tail;

    Concatenation(byte[] head, int off, int len, InputStream tail) {
      this.head = head;
      this.at = off;
      this.end = off + len;
      this.tail = tail;
    }

    @Override
    public int read() throws IOException {
      return at < end ? head[at++] & 0xff : tail.read();
    }

    @Override
    public int read(byte[] b, int off, int len) throws IOException {
      if (len == 0) {
        return 0;
      }
      if (at < end) {
        int n = Math.min(len, end - at);
        System.arraycopy(head, at, b, off, n);
        at += n;
        return n;
      }
      return tail.read(b, off, len);
    }

    @Override
    public int available() throws IOException {
      return at < end ? end - at : tail.available();
    }
  }
}
