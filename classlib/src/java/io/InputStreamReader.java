package java.io;

/**
 * Decodes the bytes of an input stream into characters (UTF-8, ISO-8859-1 or US-ASCII).
 * Malformed input becomes U+FFFD; a UTF-8 sequence split across two reads of the source is
 * decoded whole.
 */
public class InputStreamReader extends Reader {
  private static final int BYTE_BUFFER_SIZE = 8192;

  private InputStream in;
  private final String encoding;
  private final boolean utf8;
  private final byte[] bytes = new byte[BYTE_BUFFER_SIZE];
  private int byteCount;
  private char[] chars = new char[0];
  private int charPos;
  private boolean endOfInput;

  public InputStreamReader(InputStream in) {
    super(in);
    this.in = in;
    this.encoding = DefaultEncoding.name();
    this.utf8 = DefaultEncoding.historicalName(encoding).equals("UTF8");
  }

  public InputStreamReader(InputStream in, String charsetName)
      throws UnsupportedEncodingException {
    super(in);
    if (charsetName == null) {
      throw new NullPointerException("charsetName");
    }
    if (!DefaultEncoding.isSupported(charsetName)) {
      throw new UnsupportedEncodingException(charsetName);
    }
    this.in = in;
    this.encoding = charsetName;
    this.utf8 = DefaultEncoding.historicalName(encoding).equals("UTF8");
  }

  public String getEncoding() {
    return in == null ? null : DefaultEncoding.historicalName(encoding);
  }

  private void ensureOpen() throws IOException {
    if (in == null) {
      throw new IOException("Stream closed");
    }
  }

  /** How many of the first n bytes form whole UTF-8 sequences (the rest wait for more). */
  private static int completePrefix(byte[] b, int n) {
    int start = n;
    for (int back = 1; back <= 3 && n - back >= 0; back++) {
      int c = b[n - back] & 0xff;
      if ((c & 0xc0) != 0x80) {
        start = n - back;
        int need = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        return n - start < need ? start : n;
      }
    }
    return n;
  }

  /** Decodes more characters; false at the end of the input. */
  private boolean fill(boolean block) throws IOException {
    while (true) {
      if (endOfInput) {
        if (byteCount == 0) {
          return false;
        }
        chars = new String(bytes, 0, byteCount, encoding).toCharArray();
        charPos = 0;
        byteCount = 0;
        return true;
      }
      if (!block && in.available() <= 0) {
        return false;
      }
      int n = in.read(bytes, byteCount, bytes.length - byteCount);
      if (n < 0) {
        endOfInput = true;
        continue;
      }
      byteCount += n;
      int whole = utf8 ? completePrefix(bytes, byteCount) : byteCount;
      if (whole > 0) {
        chars = new String(bytes, 0, whole, encoding).toCharArray();
        charPos = 0;
        System.arraycopy(bytes, whole, bytes, 0, byteCount - whole);
        byteCount -= whole;
        return true;
      }
    }
  }

  @Override
  public int read() throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (charPos >= chars.length && !fill(true)) {
        return -1;
      }
      return chars[charPos++];
    }
  }

  @Override
  public int read(char[] cbuf, int offset, int length) throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (offset < 0 || offset > cbuf.length || length < 0 || offset + length > cbuf.length
          || offset + length < 0) {
        throw new IndexOutOfBoundsException();
      }
      if (length == 0) {
        return 0;
      }
      int n = 0;
      while (n < length) {
        if (charPos >= chars.length && !fill(n == 0)) {
          break;
        }
        int take = Math.min(length - n, chars.length - charPos);
        System.arraycopy(chars, charPos, cbuf, offset + n, take);
        charPos += take;
        n += take;
        if (in.available() <= 0 && charPos >= chars.length) {
          break;
        }
      }
      return n == 0 ? -1 : n;
    }
  }

  @Override
  public boolean ready() throws IOException {
    synchronized (lock) {
      ensureOpen();
      return charPos < chars.length || in.available() > 0;
    }
  }

  @Override
  public void close() throws IOException {
    synchronized (lock) {
      if (in == null) {
        return;
      }
      in.close();
      in = null;
      chars = new char[0];
    }
  }
}
