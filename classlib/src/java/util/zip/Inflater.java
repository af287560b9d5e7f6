package java.util.zip;

/**
 * A zlib inflating stream. Its input window (buf, off, len) and the flags finished and needDict
 * are read and written by the natives; the stream itself lives in native memory at address.
 */
public class Inflater {
  private static final byte[] NO_INPUT = new byte[0];

  private long address;
  private byte[] buf = NO_INPUT;
  private int off;
  private int len;
  private boolean finished;
  private boolean needDict;
  private long bytesRead;
  private long bytesWritten;

  static {
    initIDs();
  }

  public Inflater(boolean nowrap) {
    address = init(nowrap);
  }

  public Inflater() {
    this(false);
  }

  public void setInput(byte[] b, int off, int len) {
    if (b == null) {
      throw new NullPointerException();
    }
    if (off < 0 || len < 0 || off > b.length - len) {
      throw new ArrayIndexOutOfBoundsException();
    }
    synchronized (this) {
      this.buf = b;
      this.off = off;
      this.len = len;
    }
  }

  public void setInput(byte[] b) {
    setInput(b, 0, b.length);
  }

  public void setDictionary(byte[] b, int off, int len) {
    if (b == null) {
      throw new NullPointerException();
    }
    if (off < 0 || len < 0 || off > b.length - len) {
      throw new ArrayIndexOutOfBoundsException();
    }
    synchronized (this) {
      ensureOpen();
      setDictionary(address, b, off, len);
      needDict = false;
    }
  }

  public void setDictionary(byte[] b) {
    setDictionary(b, 0, b.length);
  }

  public synchronized int getRemaining() {
    return len;
  }

  public synchronized boolean needsInput() {
    return len <= 0;
  }

  public synchronized boolean needsDictionary() {
    return needDict;
  }

  public synchronized boolean finished() {
    return finished;
  }

  public int inflate(byte[] b, int off, int len) throws DataFormatException {
    if (b == null) {
      throw new NullPointerException();
    }
    if (off < 0 || len < 0 || off > b.length - len) {
      throw new ArrayIndexOutOfBoundsException();
    }
    synchronized (this) {
      ensureOpen();
      int before = this.len;
      int n = inflateBytes(address, b, off, len);
      bytesWritten += n;
      bytesRead += before - this.len;
      return n;
    }
  }

  public int inflate(byte[] b) throws DataFormatException {
    return inflate(b, 0, b.length);
  }

  public synchronized int getAdler() {
    ensureOpen();
    return getAdler(address);
  }

  public int getTotalIn() {
    return (int) getBytesRead();
  }

  public synchronized long getBytesRead() {
    ensureOpen();
    return bytesRead;
  }

  public int getTotalOut() {
    return (int) getBytesWritten();
  }

  public synchronized long getBytesWritten() {
    ensureOpen();
    return bytesWritten;
  }

  public synchronized void reset() {
    ensureOpen();
    reset(address);
    buf = NO_INPUT;
    finished = false;
    needDict = false;
    off = 0;
    len = 0;
    bytesRead = 0;
    bytesWritten = 0;
  }

  public synchronized void end() {
    if (address != 0) {
      end(address);
      address = 0;
      buf = null;
    }
  }

  @Override
  protected void finalize() {
    end();
  }

  private void ensureOpen() {
    if (address == 0) {
      throw new NullPointerException("Inflater has been closed");
    }
  }

  private static native void initIDs();

  private static native long init(boolean nowrap);

  private static native void setDictionary(long address, byte[] b, int off, int len);

  private native int inflateBytes(long address, byte[] b, int off, int len)
      throws DataFormatException;

  private static native int getAdler(long address);

  private static native void reset(long address);

  private static native void end(long address);
}
