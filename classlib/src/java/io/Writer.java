package java.io;

/** A destination of characters. */
public abstract class Writer implements Appendable, Closeable, Flushable {
  private char[] writeBuffer;
  protected Object lock;

  protected Writer() {
    this.lock = this;
  }

  protected Writer(Object lock) {
    if (lock == null) {
      throw new NullPointerException();
    }
    this.lock = lock;
  }

  public void write(int c) throws IOException {
    synchronized (lock) {
      if (writeBuffer == null) {
        writeBuffer = new char[1024];
      }
      writeBuffer[0] = (char) c;
      write(writeBuffer, 0, 1);
    }
  }

  public void write(char[] cbuf) throws IOException {
    write(cbuf, 0, cbuf.length);
  }

  public abstract void write(char[] cbuf, int off, int len) throws IOException;

  public void write(String str) throws IOException {
    write(str, 0, str.length());
  }

  public void write(String str, int off, int len) throws IOException {
    synchronized (lock) {
      char[] cbuf;
      if (len <= 1024) {
        if (writeBuffer == null) {
          writeBuffer = new char[1024];
        }
        cbuf = writeBuffer;
      } else {
        cbuf = new char[len];
      }
      str.getChars(off, off + len, cbuf, 0);
      write(cbuf, 0, len);
    }
  }

  @Override
  public Writer append(CharSequence csq) throws IOException {
    write(String.valueOf(csq));
    return this;
  }

  @Override
  public Writer append(CharSequence csq, int start, int end) throws IOException {
    CharSequence cs = csq == null ? "null" : csq;
    write(cs.subSequence(start, end).toString());
    return this;
  }

  @Override
  public Writer append(char c) throws IOException {
    write(c);
    return this;
  }

  @Override
  public abstract void flush() throws IOException;

  @Override
  public abstract void close() throws IOException;
}
