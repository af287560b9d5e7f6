package java.io;

/**
 * A buffered reader that counts line terminators ("\n", "\r", "\r\n"), starting at 0. The
 * single-character read answers '\n' for each terminator.
 */
public class LineNumberReader extends BufferedReader {
  private int lineNumber;
  private int markedLineNumber;
  private boolean skipLF;
  private boolean markedSkipLF;
  private char[] skipBuffer;

  public LineNumberReader(Reader in) {
    super(in);
  }

  public LineNumberReader(Reader in, int sz) {
    super(in, sz);
  }

  public void setLineNumber(int lineNumber) {
    this.lineNumber = lineNumber;
  }

  public int getLineNumber() {
    return lineNumber;
  }

  public int read() throws IOException {
    synchronized (lock) {
      int c = super.read();
      if (skipLF) {
        if (c == '\n') {
          c = super.read();
        }
        skipLF = false;
      }
      switch (c) {
        case '\r':
          skipLF = true;
          lineNumber++;
          return '\n';
        case '\n':
          lineNumber++;
          return '\n';
        default:
          return c;
      }
    }
  }

  public int read(char[] cbuf, int off, int len) throws IOException {
    synchronized (lock) {
      int n = super.read(cbuf, off, len);
      for (int i = off; i < off + n; i++) {
        char c = cbuf[i];
        if (skipLF) {
          skipLF = false;
          if (c == '\n') {
            continue;
          }
        }
        if (c == '\r') {
          skipLF = true;
          lineNumber++;
        } else if (c == '\n') {
          lineNumber++;
        }
      }
      return n;
    }
  }

  public String readLine() throws IOException {
    synchronized (lock) {
      if (skipLF) {
        omitNextLF();
        skipLF = false;
      }
      String l = super.readLine();
      if (l != null) {
        lineNumber++;
      }
      return l;
    }
  }

  public long skip(long n) throws IOException {
    if (n < 0) {
      throw new IllegalArgumentException("skip() value is negative");
    }
    int size = (int) Math.min(n, 8192);
    synchronized (lock) {
      if (skipBuffer == null || skipBuffer.length < size) {
        skipBuffer = new char[size];
      }
      long r = n;
      while (r > 0) {
        int got = read(skipBuffer, 0, (int) Math.min(r, size));
        if (got == -1) {
          break;
        }
        r -= got;
      }
      return n - r;
    }
  }

  public void mark(int readAheadLimit) throws IOException {
    synchronized (lock) {
      // a pending '\n' after '\r' may be read before the marked character
      if (skipLF && readAheadLimit < Integer.MAX_VALUE) {
        readAheadLimit++;
      }
      super.mark(readAheadLimit);
      markedLineNumber = lineNumber;
      markedSkipLF = skipLF;
    }
  }

  public void reset() throws IOException {
    synchronized (lock) {
      super.reset();
      lineNumber = markedLineNumber;
      skipLF = markedSkipLF;
    }
  }
}
