package java.io;

/**
 * Prints text to a character stream. println flushes when automatic flushing is on; errors set
 * the error flag instead of throwing.
 */
public class PrintWriter extends Writer {
  protected Writer out;
  private final boolean autoFlush;
  private boolean trouble = false;

  public PrintWriter(Writer out) {
    this(out, false);
  }

  public PrintWriter(Writer out, boolean autoFlush) {
    super(out);
    this.out = out;
    this.autoFlush = autoFlush;
  }

  public PrintWriter(OutputStream out) {
    this(out, false);
  }

  public PrintWriter(OutputStream out, boolean autoFlush) {
    this(new BufferedWriter(new OutputStreamWriter(out)), autoFlush);
  }

  public PrintWriter(String fileName) throws FileNotFoundException {
    this(new BufferedWriter(new OutputStreamWriter(new FileOutputStream(fileName))), false);
  }

  public PrintWriter(String fileName, String csn)
      throws FileNotFoundException, UnsupportedEncodingException {
    this(writerFor(fileName, csn), false);
  }

  public PrintWriter(File file) throws FileNotFoundException {
    this(new BufferedWriter(new OutputStreamWriter(new FileOutputStream(file))), false);
  }

  /** The file's writer in that encoding, checked before the file is opened. */
  private static Writer writerFor(String fileName, String csn)
      throws FileNotFoundException, UnsupportedEncodingException {
    if (csn == null) {
      throw new NullPointerException("charsetName");
    }
    Encodings.lookup(csn);
    return new BufferedWriter(new OutputStreamWriter(new FileOutputStream(fileName), csn));
  }

  private void ensureOpen() throws IOException {
    if (out == null) {
      throw new IOException("Stream closed");
    }
  }

  @Override
  public void flush() {
    try {
      synchronized (lock) {
        ensureOpen();
        out.flush();
      }
    } catch (IOException x) {
      trouble = true;
    }
  }

  @Override
  public void close() {
    try {
      synchronized (lock) {
        if (out == null) {
          return;
        }
        out.close();
        out = null;
      }
    } catch (IOException x) {
      trouble = true;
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
  public void write(int c) {
    try {
      synchronized (lock) {
        ensureOpen();
        out.write(c);
      }
    } catch (InterruptedIOException x) {
      Thread.currentThread().interrupt();
    } catch (IOException x) {
      trouble = true;
    }
  }

  @Override
  public void write(char[] buf, int off, int len) {
    try {
      synchronized (lock) {
        ensureOpen();
        out.write(buf, off, len);
      }
    } catch (InterruptedIOException x) {
      Thread.currentThread().interrupt();
    } catch (IOException x) {
      trouble = true;
    }
  }

  @Override
  public void write(char[] buf) {
    write(buf, 0, buf.length);
  }

  @Override
  public void write(String s, int off, int len) {
    try {
      synchronized (lock) {
        ensureOpen();
        out.write(s, off, len);
      }
    } catch (InterruptedIOException x) {
      Thread.currentThread().interrupt();
    } catch (IOException x) {
      trouble = true;
    }
  }

  @Override
  public void write(String s) {
    write(s, 0, s.length());
  }

  private void newLine() {
    try {
      synchronized (lock) {
        ensureOpen();
        out.write(System.lineSeparator());
        if (autoFlush) {
          out.flush();
        }
      }
    } catch (InterruptedIOException x) {
      Thread.currentThread().interrupt();
    } catch (IOException x) {
      trouble = true;
    }
  }

  public void print(boolean b) {
    write(b ? "true" : "false");
  }

  public void print(char c) {
    write(c);
  }

  public void print(int i) {
    write(String.valueOf(i));
  }

  public void print(long l) {
    write(String.valueOf(l));
  }

  public void print(float f) {
    write(String.valueOf(f));
  }

  public void print(double d) {
    write(String.valueOf(d));
  }

  public void print(char[] s) {
    write(s);
  }

  public void print(String s) {
    write(s == null ? "null" : s);
  }

  public void print(Object obj) {
    write(String.valueOf(obj));
  }

  public void println() {
    newLine();
  }

  public void println(boolean x) {
    synchronized (lock) {
      print(x);
      println();
    }
  }

  public void println(char x) {
    synchronized (lock) {
      print(x);
      println();
    }
  }

  public void println(int x) {
    synchronized (lock) {
      print(x);
      println();
    }
  }

  public void println(long x) {
    synchronized (lock) {
      print(x);
      println();
    }
  }

  public void println(float x) {
    synchronized (lock) {
      print(x);
      println();
    }
  }

  public void println(double x) {
    synchronized (lock) {
      print(x);
      println();
    }
  }

  public void println(char[] x) {
    synchronized (lock) {
      print(x);
      println();
    }
  }

  public void println(String x) {
    synchronized (lock) {
      print(x);
      println();
    }
  }

  public void println(Object x) {
    String s = String.valueOf(x);
    synchronized (lock) {
      print(s);
      println();
    }
  }

  @Override
  public PrintWriter append(CharSequence csq) {
    write(String.valueOf(csq));
    return this;
  }

  @Override
  public PrintWriter append(CharSequence csq, int start, int end) {
    CharSequence cs = csq == null ? "null" : csq;
    write(cs.subSequence(start, end).toString());
    return this;
  }

  @Override
  public PrintWriter append(char c) {
    write(c);
    return this;
  }

  public PrintWriter printf(String format, Object... args) {
    return format(format, args);
  }

  /** Formats through a Formatter over this writer, flushing when auto-flush is on. */
  public PrintWriter format(String format, Object... args) {
    try {
      synchronized (lock) {
        ensureOpen();
        java.util.Formatter formatter = new java.util.Formatter(this);
        formatter.format(format, args);
        if (formatter.ioException() != null) {
          trouble = true;
        }
        if (autoFlush) {
          out.flush();
        }
      }
    } catch (IOException x) {
      trouble = true;
    }
    return this;
  }
}
