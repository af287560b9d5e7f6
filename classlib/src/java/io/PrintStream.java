package java.io;

/**
 * An output stream that prints text. Characters are encoded by the charset's encoder, the
 * default charset unless another one is named; errors set the error flag instead of throwing.
 */
public class PrintStream extends FilterOutputStream implements Appendable, Closeable {
  private final boolean autoFlush;
  private final java.nio.charset.Charset charset;
  private boolean trouble;
  private boolean closing;

  public PrintStream(OutputStream out) {
    this(out, false);
  }

  public PrintStream(OutputStream out, boolean autoFlush) {
    super(requireNonNull(out));
    this.autoFlush = autoFlush;
    this.charset = java.nio.charset.Charset.defaultCharset();
  }

  public PrintStream(String fileName) throws FileNotFoundException {
    this(new FileOutputStream(fileName), false);
  }

  public PrintStream(String fileName, String csn)
      throws FileNotFoundException, UnsupportedEncodingException {
    this(openSupported(fileName, csn), false, csn);
  }

  /** The file opened for writing, once the encoding is known to be supported. */
  private static FileOutputStream openSupported(String fileName, String csn)
      throws FileNotFoundException, UnsupportedEncodingException {
    if (csn == null) {
      throw new NullPointerException("charsetName");
    }
    Encodings.lookup(csn);
    return new FileOutputStream(fileName);
  }

  public PrintStream(File file) throws FileNotFoundException {
    this(new FileOutputStream(file), false);
  }

  public PrintStream(OutputStream out, boolean autoFlush, String encoding)
      throws UnsupportedEncodingException {
    super(requireNonNull(out));
    if (encoding == null) {
      throw new NullPointerException("charsetName");
    }
    this.charset = Encodings.lookup(encoding);
    this.autoFlush = autoFlush;
  }

  private static OutputStream requireNonNull(OutputStream out) {
    if (out == null) {
      throw new NullPointerException("Null output stream");
    }
    return out;
  }

  private void ensureOpen() throws IOException {
    if (out == null) {
      throw new IOException("Stream closed");
    }
  }

  @Override
  public void flush() {
    synchronized (this) {
      try {
        ensureOpen();
        out.flush();
      } catch (IOException x) {
        trouble = true;
      }
    }
  }

  @Override
  public void close() {
    synchronized (this) {
      if (!closing) {
        closing = true;
        try {
          if (out != null) {
            out.close();
          }
        } catch (IOException x) {
          trouble = true;
        }
        out = null;
      }
    }
  }

  public boolean checkError() {
    if (out != null) {
      flush();
    }
    return trouble;
  }

  protected void setError() {
    trouble = true;
  }

  protected void clearError() {
    trouble = false;
  }

  @Override
  public void write(int b) {
    try {
      synchronized (this) {
        ensureOpen();
        out.write(b);
        if (b == '\n' && autoFlush) {
          out.flush();
        }
      }
    } catch (IOException x) {
      trouble = true;
    }
  }

  @Override
  public void write(byte[] buf, int off, int len) {
    try {
      synchronized (this) {
        ensureOpen();
        out.write(buf, off, len);
        if (autoFlush) {
          out.flush();
        }
      }
    } catch (IOException x) {
      trouble = true;
    }
  }

  private void writeText(String s, boolean newLine) {
    try {
      synchronized (this) {
        ensureOpen();
        byte[] bytes = (newLine ? s + System.lineSeparator() : s).getBytes(charset);
        out.write(bytes, 0, bytes.length);
        // Text goes out as bytes through write(byte[], int, int), which an
        // automatically flushing stream flushes: a print without a line end
        // is seen at once.
        if (autoFlush) {
          out.flush();
        }
      }
    } catch (IOException x) {
      trouble = true;
    }
  }

  public void print(boolean b) {
    writeText(b ? "true" : "false", false);
  }

  public void print(char c) {
    writeText(String.valueOf(c), false);
  }

  public void print(int i) {
    writeText(String.valueOf(i), false);
  }

  public void print(long l) {
    writeText(String.valueOf(l), false);
  }

  public void print(float f) {
    writeText(String.valueOf(f), false);
  }

  public void print(double d) {
    writeText(String.valueOf(d), false);
  }

  public void print(char[] s) {
    writeText(new String(s), false);
  }

  public void print(String s) {
    writeText(s == null ? "null" : s, false);
  }

  public void print(Object obj) {
    writeText(String.valueOf(obj), false);
  }

  public void println() {
    writeText("", true);
  }

  public void println(boolean x) {
    writeText(x ? "true" : "false", true);
  }

  public void println(char x) {
    writeText(String.valueOf(x), true);
  }

  public void println(int x) {
    writeText(String.valueOf(x), true);
  }

  public void println(long x) {
    writeText(String.valueOf(x), true);
  }

  public void println(float x) {
    writeText(String.valueOf(x), true);
  }

  public void println(double x) {
    writeText(String.valueOf(x), true);
  }

  public void println(char[] x) {
    writeText(new String(x), true);
  }

  public void println(String x) {
    writeText(x == null ? "null" : x, true);
  }

  public void println(Object x) {
    writeText(String.valueOf(x), true);
  }

  @Override
  public PrintStream append(CharSequence csq) {
    print(String.valueOf(csq));
    return this;
  }

  @Override
  public PrintStream append(CharSequence csq, int start, int end) {
    CharSequence cs = (csq == null ? "null" : csq);
    print(cs.subSequence(start, end).toString());
    return this;
  }

  @Override
  public PrintStream append(char c) {
    print(c);
    return this;
  }

  public PrintStream printf(String format, Object... args) {
    return format(format, args);
  }

  /** Formats through a Formatter over this stream; a failed write sets the error flag. */
  public PrintStream format(String format, Object... args) {
    synchronized (this) {
      try {
        ensureOpen();
        java.util.Formatter formatter = new java.util.Formatter((Appendable) this);
        formatter.format(format, args);
        if (formatter.ioException() != null) {
          trouble = true;
        }
      } catch (IOException x) {
        trouble = true;
      }
    }
    return this;
  }
}
