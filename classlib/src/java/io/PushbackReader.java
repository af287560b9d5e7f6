package java.io;

/** A reader with a buffer of characters pushed back, read again before the underlying reader. */
public class PushbackReader extends FilterReader {
  private char[] buf;
  private int pos;

  public PushbackReader(Reader in, int size) {
    super(in);
    if (size <= 0) {
      throw new IllegalArgumentException("size <= 0");
    }
    this.buf = new char[size];
    this.pos = size;
  }

  public PushbackReader(Reader in) {
    this(in, 1);
  }

  private void ensureOpen() throws IOException {
    if (buf == null) {
      throw new IOException("Stream closed");
    }
  }

  public int read() throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (pos < buf.length) {
        return buf[pos++];
      }
      return super.read();
    }
  }

  public int read(char[] cbuf, int off, int len) throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (len <= 0) {
        if (len < 0 || off < 0 || off > cbuf.length) {
          throw new IndexOutOfBoundsException();
        }
        return 0;
      }
      if (off < 0 || off > cbuf.length || off + len > cbuf.length || off + len < 0) {
        throw new IndexOutOfBoundsException();
      }
      int avail = buf.length - pos;
      if (avail > 0) {
        int n = Math.min(avail, len);
        System.arraycopy(buf, pos, cbuf, off, n);
        pos += n;
        off += n;
        len -= n;
        avail = n;
      }
      if (len > 0) {
        int n = super.read(cbuf, off, len);
        if (n == -1) {
          return avail == 0 ? -1 : avail;
        }
        return avail + n;
      }
      return avail;
    }
  }

  public void unread(int c) throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (pos == 0) {
        throw new IOException("Pushback buffer overflow");
      }
      buf[--pos] = (char) c;
    }
  }

  public void unread(char[] cbuf, int off, int len) throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (len > pos) {
        throw new IOException("Pushback buffer overflow");
      }
      pos -= len;
      System.arraycopy(cbuf, off, buf, pos, len);
    }
  }

  public void unread(char[] cbuf) throws IOException {
    unread(cbuf, 0, cbuf.length);
  }

  public boolean ready() throws IOException {
    synchronized (lock) {
      ensureOpen();
      return pos < buf.length || super.ready();
    }
  }

  public void mark(int readAheadLimit) throws IOException {
    throw new IOException("mark/reset not supported");
  }

  public void reset() throws IOException {
    throw new IOException("mark/reset not supported");
  }

  public boolean markSupported() {
    return false;
  }

  public void close() throws IOException {
    synchronized (lock) {
      super.close();
      buf = null;
    }
  }

  public long skip(long n) throws IOException {
    if (n < 0L) {
      throw new IllegalArgumentException("skip value is negative");
    }
    synchronized (lock) {
      ensureOpen();
      int avail = buf.length - pos;
      if (avail > 0) {
        if (n <= avail) {
          pos += (int) n;
          return n;
        }
        pos = buf.length;
        n -= avail;
      }
      return avail + super.skip(n);
    }
  }
}
