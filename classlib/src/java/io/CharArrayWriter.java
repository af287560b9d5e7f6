package java.io;

import java.util.Arrays;

/** Collects characters in a growing array. */
public class CharArrayWriter extends Writer {
  protected char[] buf;
  protected int count;

  public CharArrayWriter() {
    this(32);
  }

  public CharArrayWriter(int initialSize) {
    if (initialSize < 0) {
      throw new IllegalArgumentException("Negative initial size: " + initialSize);
    }
    buf = new char[initialSize];
  }

  private void ensureCapacity(int needed) {
    if (needed < 0) {
      throw new OutOfMemoryError();
    }
    if (needed > buf.length) {
      int grown = Math.max(buf.length << 1, needed);
      buf = Arrays.copyOf(buf, grown < 0 ? needed : grown);
    }
  }

  public void write(int c) {
    synchronized (lock) {
      ensureCapacity(count + 1);
      buf[count++] = (char) c;
    }
  }

  public void write(char[] c, int off, int len) {
    if (off < 0 || off > c.length || len < 0 || off + len > c.length || off + len < 0) {
      throw new IndexOutOfBoundsException();
    }
    if (len == 0) {
      return;
    }
    synchronized (lock) {
      ensureCapacity(count + len);
      System.arraycopy(c, off, buf, count, len);
      count += len;
    }
  }

  public void write(String str, int off, int len) {
    synchronized (lock) {
      ensureCapacity(count + len);
      str.getChars(off, off + len, buf, count);
      count += len;
    }
  }

  public void writeTo(Writer out) throws IOException {
    synchronized (lock) {
      out.write(buf, 0, count);
    }
  }

  public CharArrayWriter append(CharSequence csq) {
    String s = String.valueOf(csq);
    write(s, 0, s.length());
    return this;
  }

  public CharArrayWriter append(CharSequence csq, int start, int end) {
    String s = (csq == null ? "null" : csq).subSequence(start, end).toString();
    write(s, 0, s.length());
    return this;
  }

  public CharArrayWriter append(char c) {
    write(c);
    return this;
  }

  public void reset() {
    count = 0;
  }

  public char[] toCharArray() {
    synchronized (lock) {
      return Arrays.copyOf(buf, count);
    }
  }

  public int size() {
    return count;
  }

  public String toString() {
    synchronized (lock) {
      return new String(buf, 0, count);
    }
  }

  public void flush() {}

  public void close() {}
}
