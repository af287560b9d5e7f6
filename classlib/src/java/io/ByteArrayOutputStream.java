package java.io;

/** Collects written bytes in a growing array. */
public class ByteArrayOutputStream extends OutputStream {
  protected byte[] buf;
  protected int count;

  public ByteArrayOutputStream() {
    this(32);
  }

  public ByteArrayOutputStream(int size) {
    if (size < 0) {
      throw new IllegalArgumentException("Negative initial size: " + size);
    }
    buf = new byte[size];
  }

  private void ensureCapacity(int minCapacity) {
    if (minCapacity < 0) {
      throw new OutOfMemoryError();
    }
    if (minCapacity > buf.length) {
      int newCapacity = buf.length << 1;
      if (newCapacity - minCapacity < 0) {
        newCapacity = minCapacity;
      }
      if (newCapacity < 0) {
        newCapacity = Integer.MAX_VALUE;
      }
      byte[] grown = new byte[newCapacity];
      System.arraycopy(buf, 0, grown, 0, count);
      buf = grown;
    }
  }

  @Override
  public synchronized void write(int b) {
    ensureCapacity(count + 1);
    buf[count] = (byte) b;
    count += 1;
  }

  @Override
  public synchronized void write(byte[] b, int off, int len) {
    if ((off < 0) || (off > b.length) || (len < 0) || ((off + len) - b.length > 0)) {
      throw new IndexOutOfBoundsException();
    }
    ensureCapacity(count + len);
    System.arraycopy(b, off, buf, count, len);
    count += len;
  }

  public synchronized void writeTo(OutputStream out) throws IOException {
    out.write(buf, 0, count);
  }

  public synchronized void reset() {
    count = 0;
  }

  public synchronized byte[] toByteArray() {
    byte[] copy = new byte[count];
    System.arraycopy(buf, 0, copy, 0, count);
    return copy;
  }

  public synchronized int size() {
    return count;
  }

  @Override
  public synchronized String toString() {
    return new String(buf, 0, count);
  }

  public synchronized String toString(String charsetName) throws UnsupportedEncodingException {
    return new String(buf, 0, count, charsetName);
  }

  @Override
  public void close() throws IOException {}
}
