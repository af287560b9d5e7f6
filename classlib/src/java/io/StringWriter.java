package java.io;

/** Collects written characters in a StringBuffer. */
public class StringWriter extends Writer {
  private final StringBuffer buf;

  public StringWriter() {
    buf = new StringBuffer();
    lock = buf;
  }

  public StringWriter(int initialSize) {
    if (initialSize < 0) {
      throw new IllegalArgumentException("Negative buffer size");
    }
    buf = new StringBuffer(initialSize);
    lock = buf;
  }

  @Override
  public void write(int c) {
    buf.append((char) c);
  }

  @Override
  public void write(char[] cbuf, int off, int len) {
    if ((off < 0) || (off > cbuf.length) || (len < 0) || ((off + len) > cbuf.length)
        || ((off + len) < 0)) {
      throw new IndexOutOfBoundsException();
    } else if (len == 0) {
      return;
    }
    buf.append(cbuf, off, len);
  }

  @Override
  public void write(String str) {
    buf.append(str);
  }

  @Override
  public void write(String str, int off, int len) {
    buf.append(str, off, off + len);
  }

  @Override
  public StringWriter append(CharSequence csq) {
    write(String.valueOf(csq));
    return this;
  }

  @Override
  public StringWriter append(CharSequence csq, int start, int end) {
    CharSequence cs = csq == null ? "null" : csq;
    write(cs.subSequence(start, end).toString());
    return this;
  }

  @Override
  public StringWriter append(char c) {
    write(c);
    return this;
  }

  @Override
  public String toString() {
    return buf.toString();
  }

  public StringBuffer getBuffer() {
    return buf;
  }

  @Override
  public void flush() {}

  @Override
  public void close() throws IOException {}
}
