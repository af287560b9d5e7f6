package java.io;

/** Reads the characters of a string. */
public class StringReader extends Reader {
  private String str;
  private final int length;
  private int next = 0;
  private int mark = 0;

  public StringReader(String s) {
    this.str = s;
    this.length = s.length();
  }

  private void ensureOpen() throws IOException {
    if (str == null) {
      throw new IOException("Stream closed");
    }
  }

  @Override
  public int read() throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (next >= length) {
        return -1;
      }
      return str.charAt(next++);
    }
  }

  @Override
  public int read(char[] cbuf, int off, int len) throws IOException {
    synchronized (lock) {
      ensureOpen();
      if ((off < 0) || (off > cbuf.length) || (len < 0) || ((off + len) > cbuf.length)
          || ((off + len) < 0)) {
        throw new IndexOutOfBoundsException();
      } else if (len == 0) {
        return 0;
      }
      if (next >= length) {
        return -1;
      }
      int n = Math.min(length - next, len);
      str.getChars(next, next + n, cbuf, off);
      next += n;
      return n;
    }
  }

  @Override
  public long skip(long ns) throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (next >= length) {
        return 0;
      }
      long n = Math.min(length - next, ns);
      n = Math.max(-next, n);
      next += (int) n;
      return n;
    }
  }

  @Override
  public boolean ready() throws IOException {
    synchronized (lock) {
      ensureOpen();
      return true;
    }
  }

  @Override
  public boolean markSupported() {
    return true;
  }

  @Override
  public void mark(int readAheadLimit) throws IOException {
    if (readAheadLimit < 0) {
      throw new IllegalArgumentException("Read-ahead limit < 0");
    }
    synchronized (lock) {
      ensureOpen();
      mark = next;
    }
  }

  @Override
  public void reset() throws IOException {
    synchronized (lock) {
      ensureOpen();
      next = mark;
    }
  }

  @Override
  public void close() {
    synchronized (lock) {
      str = null;
    }
  }
}
