package java.util.zip;

/**
 * A zlib deflating stream. Its input window (buf, off, len), level, strategy and the flags
 * setParams, finish and finished are read and written by the natives; the stream lives in native
 * memory at address.
 */
public class Deflater {
  public static final int DEFLATED = 8;
  public static final int NO_COMPRESSION = 0;
  public static final int BEST_SPEED = 1;
  public static final int BEST_COMPRESSION = 9;
  public static final int DEFAULT_COMPRESSION = -1;
  public static final int FILTERED = 1;
  public static final int HUFFMAN_ONLY = 2;
  public static final int DEFAULT_STRATEGY = 0;
  public static final int NO_FLUSH = 0;
  public static final int SYNC_FLUSH = 2;
  public static final int FULL_FLUSH = 3;

  private static final byte[] NO_INPUT = new byte[0];

  private long address;
  private byte[] buf = NO_INPUT;
  private int off;
  private int len;
  private int level;
  private int strategy;
  private boolean setParams;
  private boolean finish;
  private boolean finished;
  private long bytesRead;
  private long bytesWritten;

  static {
    initIDs();
  }

  public Deflater(int level, boolean nowrap) {
    this.level = level;
    this.strategy = DEFAULT_STRATEGY;
    this.address = init(level, DEFAULT_STRATEGY, nowrap);
  }

  public Deflater(int level) {
    this(level, false);
  }

  public Deflater() {
    this(DEFAULT_COMPRESSION, false);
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
    }
  }

  public void setDictionary(byte[] b) {
    setDictionary(b, 0, b.length);
  }

  public synchronized void setStrategy(int strategy) {
    switch (strategy) {
      case DEFAULT_STRATEGY:
      case FILTERED:
      case HUFFMAN_ONLY:
        break;
      default:
        throw new IllegalArgumentException();
    }
    if (this.strategy != strategy) {
      this.strategy = strategy;
      setParams = true;
    }
  }

  public synchronized void setLevel(int level) {
    if ((level < 0 || level > 9) && level != DEFAULT_COMPRESSION) {
      throw new IllegalArgumentException("invalid compression level");
    }
    if (this.level != level) {
      this.level = level;
      setParams = true;
    }
  }

  public synchronized boolean needsInput() {
    return len <= 0;
  }

  public synchronized void finish() {
    finish = true;
  }

  public synchronized boolean finished() {
    return finished;
  }

  public int deflate(byte[] b, int off, int len) {
    return deflate(b, off, len, NO_FLUSH);
  }

  public int deflate(byte[] b) {
    return deflate(b, 0, b.length, NO_FLUSH);
  }

  public int deflate(byte[] b, int off, int len, int flush) {
    if (b == null) {
      throw new NullPointerException();
    }
    if (off < 0 || len < 0 || off > b.length - len) {
      throw new ArrayIndexOutOfBoundsException();
    }
    synchronized (this) {
      ensureOpen();
      if (flush != NO_FLUSH && flush != SYNC_FLUSH && flush != FULL_FLUSH) {
        throw new IllegalArgumentException();
      }
      int before = this.len;
      int n = deflateBytes(address, b, off, len, flush);
      bytesWritten += n;
      bytesRead += before - this.len;
      return n;
    }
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
    finish = false;
    finished = false;
    buf = NO_INPUT;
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
      throw new NullPointerException("Deflater has been closed");
    }
  }

  private static native void initIDs();

  private static native long init(int level, int strategy, boolean nowrap);

  private static native void setDictionary(long address, byte[] b, int off, int len);

  private native int deflateBytes(long address, byte[] b, int off, int len, int flush);

  private static native int getAdler(long address);

  private static native void reset(long address);

  private static native void end(long address);
}
