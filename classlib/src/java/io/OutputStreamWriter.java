package java.io;

/**
 * Encodes characters onto an output stream (UTF-8, ISO-8859-1 or US-ASCII). The bytes collect
 * in an 8192-byte buffer that is written out when full, on flush and on close. A surrogate pair
 * split across two writes is encoded whole.
 */
public class OutputStreamWriter extends Writer {
  private OutputStream out;
  private final String encoding;
  private char pendingHigh;
  private final byte[] bytes = new byte[8192];
  private int count;

  public OutputStreamWriter(OutputStream out, String charsetName)
      throws UnsupportedEncodingException {
    super(out);
    if (charsetName == null) {
      throw new NullPointerException("charsetName");
    }
    if (!DefaultEncoding.isSupported(charsetName)) {
      throw new UnsupportedEncodingException(charsetName);
    }
    this.out = out;
    this.encoding = charsetName;
  }

  public OutputStreamWriter(OutputStream out) {
    super(out);
    this.out = out;
    this.encoding = DefaultEncoding.name();
  }

  public String getEncoding() {
    return out == null ? null : DefaultEncoding.historicalName(encoding);
  }

  private void ensureOpen() throws IOException {
    if (out == null) {
      throw new IOException("Stream closed");
    }
  }

  @Override
  public void write(char[] cbuf, int off, int len) throws IOException {
    synchronized (lock) {
      ensureOpen();
      if ((off < 0) || (off > cbuf.length) || (len < 0) || ((off + len) > cbuf.length)
          || ((off + len) < 0)) {
        throw new IndexOutOfBoundsException();
      } else if (len == 0) {
        return;
      }
      StringBuilder text = new StringBuilder(len + 1);
      if (pendingHigh != 0) {
        text.append(pendingHigh);
        pendingHigh = 0;
      }
      text.append(cbuf, off, len);
      int n = text.length();
      if (Character.isHighSurrogate(text.charAt(n - 1))) {
        pendingHigh = text.charAt(n - 1);
        text.setLength(n - 1);
      }
      buffer(text.toString().getBytes(encoding));
    }
  }

  /** Adds encoded bytes to the buffer, writing out every buffer that fills. */
  private void buffer(byte[] encoded) throws IOException {
    int off = 0;
    while (off < encoded.length) {
      int n = Math.min(bytes.length - count, encoded.length - off);
      System.arraycopy(encoded, off, bytes, count, n);
      count += n;
      off += n;
      if (count == bytes.length) {
        flushBuffer();
      }
    }
  }

  private void flushBuffer() throws IOException {
    if (count > 0) {
      out.write(bytes, 0, count);
      count = 0;
    }
  }

  @Override
  public void flush() throws IOException {
    synchronized (lock) {
      ensureOpen();
      flushBuffer();
      out.flush();
    }
  }

  @Override
  public void close() throws IOException {
    synchronized (lock) {
      if (out == null) {
        return;
      }
      try {
        if (pendingHigh != 0) {
          buffer(String.valueOf(pendingHigh).getBytes(encoding));
          pendingHigh = 0;
        }
        flushBuffer();
        out.flush();
      } finally {
        out.close();
        out = null;
      }
    }
  }
}
