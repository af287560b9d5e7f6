package java.io;

/** A reader that passes every call to another reader; subclasses change some of them. */
public abstract class FilterReader extends Reader {
  protected Reader in;

  protected FilterReader(Reader in) {
    super(in);
    this.in = in;
  }

  public int read() throws IOException {
    return in.read();
  }

  public int read(char[] cbuf, int off, int len) throws IOException {
    return in.read(cbuf, off, len);
  }

  public long skip(long n) throws IOException {
    return in.skip(n);
  }

  public boolean ready() throws IOException {
    return in.ready();
  }

  public boolean markSupported() {
    return in.markSupported();
  }

  public void mark(int readAheadLimit) throws IOException {
    in.mark(readAheadLimit);
  }

  public void reset() throws IOException {
    in.reset();
  }

  public void close() throws IOException {
    in.close();
  }
}
