package java.io;

/** Reads characters through a buffer and splits them into lines. */
public class BufferedReader extends Reader {
  private static final int DEFAULT_CHAR_BUFFER_SIZE = 8192;
  private static final int UNMARKED = -1;
  private static final int INVALIDATED = -2;

  private Reader in;
  private char[] cb;
  private int nChars;
  private int nextChar;
  private boolean skipLF;
  private boolean markedSkipLF;
  private int markedChar = UNMARKED;
  private int readAheadLimit;

  public BufferedReader(Reader in, int sz) {
    super(in);
    if (sz <= 0) {
      throw new IllegalArgumentException("Buffer size <= 0");
    }
    this.in = in;
    cb = new char[sz];
  }

  public BufferedReader(Reader in) {
    this(in, DEFAULT_CHAR_BUFFER_SIZE);
  }

  private void ensureOpen() throws IOException {
    if (in == null) {
      throw new IOException("Stream closed");
    }
  }

  /** Reads more characters, keeping the marked ones while the mark is valid. */
  private void fill() throws IOException {
    int dst;
    if (markedChar <= UNMARKED) {
      dst = 0;
    } else {
      int delta = nextChar - markedChar;
      if (delta >= readAheadLimit) {
        markedChar = INVALIDATED;
        readAheadLimit = 0;
        dst = 0;
      } else {
        if (readAheadLimit <= cb.length) {
          System.arraycopy(cb, markedChar, cb, 0, delta);
        } else {
          char[] ncb = new char[readAheadLimit];
          System.arraycopy(cb, markedChar, ncb, 0, delta);
          cb = ncb;
        }
        markedChar = 0;
        dst = delta;
      }
      nextChar = delta;
      nChars = delta;
    }
    int n;
    do {
      n = in.read(cb, dst, cb.length - dst);
    } while (n == 0);
    if (n > 0) {
      nChars = dst + n;
      nextChar = dst;
    }
  }

  @Override
  public int read() throws IOException {
    synchronized (lock) {
      ensureOpen();
      for (;;) {
        if (nextChar >= nChars) {
          fill();
          if (nextChar >= nChars) {
            return -1;
          }
        }
        if (skipLF) {
          skipLF = false;
          if (cb[nextChar] == '\n') {
            nextChar++;
            continue;
          }
        }
        return cb[nextChar++];
      }
    }
  }

  private int read1(char[] cbuf, int off, int len) throws IOException {
    if (nextChar >= nChars) {
      if (len >= cb.length && markedChar <= UNMARKED && !skipLF) {
        return in.read(cbuf, off, len);
      }
      fill();
    }
    if (nextChar >= nChars) {
      return -1;
    }
    if (skipLF) {
      skipLF = false;
      if (cb[nextChar] == '\n') {
        nextChar++;
        if (nextChar >= nChars) {
          fill();
        }
        if (nextChar >= nChars) {
          return -1;
        }
      }
    }
    int n = Math.min(len, nChars - nextChar);
    System.arraycopy(cb, nextChar, cbuf, off, n);
    nextChar += n;
    return n;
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
      int n = read1(cbuf, off, len);
      if (n <= 0) {
        return n;
      }
      while ((n < len) && in.ready()) {
        int n1 = read1(cbuf, off + n, len - n);
        if (n1 <= 0) {
          break;
        }
        n += n1;
      }
      return n;
    }
  }

  /** Makes the next read drop a '\n' that follows (LineNumberReader read a '\r' itself). */
  final void omitNextLF() {
    synchronized (lock) {
      skipLF = true;
    }
  }

  /** A line without its terminator ("\n", "\r" or "\r\n"); null at the end of the input. */
  public String readLine() throws IOException {
    StringBuilder s = null;
    synchronized (lock) {
      ensureOpen();
      boolean omitLF = skipLF;
      for (;;) {
        if (nextChar >= nChars) {
          fill();
        }
        if (nextChar >= nChars) {
          if (s != null && s.length() > 0) {
            return s.toString();
          }
          return null;
        }
        boolean eol = false;
        char c = 0;
        if (omitLF && (cb[nextChar] == '\n')) {
          nextChar++;
        }
        skipLF = false;
        omitLF = false;
        int i;
        for (i = nextChar; i < nChars; i++) {
          c = cb[i];
          if ((c == '\n') || (c == '\r')) {
            eol = true;
            break;
          }
        }
        int startChar = nextChar;
        nextChar = i;
        if (eol) {
          String str;
          if (s == null) {
            str = new String(cb, startChar, i - startChar);
          } else {
            s.append(cb, startChar, i - startChar);
            str = s.toString();
          }
          nextChar++;
          if (c == '\r') {
            skipLF = true;
          }
          return str;
        }
        if (s == null) {
          s = new StringBuilder(80);
        }
        s.append(cb, startChar, i - startChar);
      }
    }
  }

  @Override
  public long skip(long n) throws IOException {
    if (n < 0L) {
      throw new IllegalArgumentException("skip value is negative");
    }
    synchronized (lock) {
      ensureOpen();
      long r = n;
      while (r > 0) {
        if (nextChar >= nChars) {
          fill();
        }
        if (nextChar >= nChars) {
          break;
        }
        if (skipLF) {
          skipLF = false;
          if (cb[nextChar] == '\n') {
            nextChar++;
          }
        }
        long d = nChars - nextChar;
        if (r <= d) {
          nextChar += (int) r;
          r = 0;
          break;
        }
        r -= d;
        nextChar = nChars;
      }
      return n - r;
    }
  }

  @Override
  public boolean ready() throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (skipLF) {
        if (nextChar >= nChars && in.ready()) {
          fill();
        }
        if (nextChar < nChars) {
          if (cb[nextChar] == '\n') {
            nextChar++;
          }
          skipLF = false;
        }
      }
      return (nextChar < nChars) || in.ready();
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
      this.readAheadLimit = readAheadLimit;
      markedChar = nextChar;
      markedSkipLF = skipLF;
    }
  }

  @Override
  public void reset() throws IOException {
    synchronized (lock) {
      ensureOpen();
      if (markedChar < 0) {
        throw new IOException((markedChar == INVALIDATED) ? "Mark invalid" : "Stream not marked");
      }
      nextChar = markedChar;
      skipLF = markedSkipLF;
    }
  }

  @Override
  public void close() throws IOException {
    synchronized (lock) {
      if (in == null) {
        return;
      }
      try {
        in.close();
      } finally {
        in = null;
        cb = null;
      }
    }
  }

  /** The lines still to read, read as the stream is traversed. */
  public java.util.stream.Stream<String> lines() {
    java.util.Iterator<String> it = new java.util.Iterator<String>() {
      private String next;

      @Override
      public boolean hasNext() {
        if (next != null) {
          return true;
        }
        try {
          next = readLine();
        } catch (IOException e) {
          throw new UncheckedIOException(e);
        }
        return next != null;
      }

      @Override
      public String next() {
        if (next == null && !hasNext()) {
          throw new java.util.NoSuchElementException();
        }
        String line = next;
        next = null;
        return line;
      }
    };
    return java.util.stream.StreamSupport.stream(java.util.Spliterators.spliteratorUnknownSize(
        it, java.util.Spliterator.ORDERED | java.util.Spliterator.NONNULL), false);
  }
}
