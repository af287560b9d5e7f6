package java.io;

/** Reads the characters of an array, with mark and reset anywhere. */
public class CharArrayReader extends Reader {
  protected char[] buf;
  protected int pos;
  protected int markedPos;
  protected int count;

  public CharArrayReader(char[] buf) {
    this.buf = buf;
    this.pos = 0;
    this.count = buf.length;
  }

  public CharArrayReader(char[] buf, int offset, int length) {
    if (offset < 0 || offset > buf.length || length < 0 || offset + length < 0) {
      throw new IllegalArgumentException();
    }
    this.buf = buf;
    this.pos = offset;
    this.count = Math.min(offset + length, buf.length);
    this.markedPos = offset;
  }

  private void ensureOpen() throws IOException {
    if (buf == null) {
      throw new IOException("Stream closed");
    }
  }

  public int read() throws IOException {
    synchronized (lock) {
      ensureOpen();
      return pos >= count ? -1 : buf[pos++];
    }
  }

  public int read(char[] b, int off, int len) throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (off < 0 || len < 0 || len > b.length - off) {
        throw new IndexOutOfBoundsException(
            "Range [" + off + ", " + off + " + " + len + ") out of bounds for length " + b.length);
      }
      if (len == 0) {
        return 0;
      }
      if (pos >= count) {
        return -1;
      }
      int n = Math.min(len, count - pos);
      System.arraycopy(buf, pos, b, off, n);
      pos += n;
      return n;
    }
  }

  public long skip(long n) throws IOException {
    synchronized (lock) {
      ensureOpen();
      long avail = count - pos;
      if (n > avail) {
        n = avail;
      }
      if (n < 0) {
        return 0;
      }
      pos += (int) n;
      return n;
    }
  }

  public boolean ready() throws IOException {
    synchronized (lock) {
      ensureOpen();
      return count - pos > 0;
    }
  }

  public boolean markSupported() {
    return true;
  }

  public void mark(int readAheadLimit) throws IOException {
    synchronized (lock) {
      ensureOpen();
      markedPos = pos;
    }
  }

  public void reset() throws IOException {
    synchronized (lock) {
      ensureOpen();
      pos = markedPos;
    }
  }

  public void close() {
    synchronized (lock) {
      buf = null;
    }
  }
}
