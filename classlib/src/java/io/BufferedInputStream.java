package java.io;

/** An input stream that reads its source in blocks and supports mark and reset. */
public class BufferedInputStream extends FilterInputStream {
  private static final int DEFAULT_BUFFER_SIZE = 8192;
  private static final int MAX_BUFFER_SIZE = Integer.MAX_VALUE - 8;

  protected volatile byte[] buf;
  protected int count;
  protected int pos;
  protected int markpos = -1;
  protected int marklimit;

  public BufferedInputStream(InputStream in) {
    this(in, DEFAULT_BUFFER_SIZE);
  }

  public BufferedInputStream(InputStream in, int size) {
    super(in);
    if (size <= 0) {
      throw new IllegalArgumentException("Buffer size <= 0");
    }
    buf = new byte[size];
  }

  private InputStream getInIfOpen() throws IOException {
    InputStream input = in;
    if (input == null) {
      throw new IOException("Stream closed");
    }
    return input;
  }

  private byte[] getBufIfOpen() throws IOException {
    byte[] buffer = buf;
    if (buffer == null) {
      throw new IOException("Stream closed");
    }
    return buffer;
  }

  /** Refills the buffer, keeping the marked bytes while the mark is valid. */
  private void fill() throws IOException {
    byte[] buffer = getBufIfOpen();
    if (markpos < 0) {
      pos = 0;
    } else if (pos >= buffer.length) {
      if (markpos > 0) {
        int sz = pos - markpos;
        System.arraycopy(buffer, markpos, buffer, 0, sz);
        pos = sz;
        markpos = 0;
      } else if (buffer.length >= marklimit) {
        markpos = -1;
        pos = 0;
      } else if (buffer.length >= MAX_BUFFER_SIZE) {
        throw new OutOfMemoryError("Required array size too large");
      } else {
        int nsz = pos <= MAX_BUFFER_SIZE - pos ? pos * 2 : MAX_BUFFER_SIZE;
        if (nsz > marklimit) {
          nsz = marklimit;
        }
        byte[] nbuf = new byte[nsz];
        System.arraycopy(buffer, 0, nbuf, 0, pos);
        buf = nbuf;
        buffer = nbuf;
      }
    }
    count = pos;
    int n = getInIfOpen().read(buffer, pos, buffer.length - pos);
    if (n > 0) {
      count = n + pos;
    }
  }

  @Override
  public synchronized int read() throws IOException {
    if (pos >= count) {
      fill();
      if (pos >= count) {
        return -1;
      }
    }
    return getBufIfOpen()[pos++] & 0xff;
  }

  private int read1(byte[] b, int off, int len) throws IOException {
    int avail = count - pos;
    if (avail <= 0) {
      // A large read without a mark goes straight to the source.
      if (len >= getBufIfOpen().length && markpos < 0) {
        return getInIfOpen().read(b, off, len);
      }
      fill();
      avail = count - pos;
      if (avail <= 0) {
        return -1;
      }
    }
    int cnt = avail < len ? avail : len;
    System.arraycopy(getBufIfOpen(), pos, b, off, cnt);
    pos += cnt;
    return cnt;
  }

  @Override
  public synchronized int read(byte[] b, int off, int len) throws IOException {
    getBufIfOpen();
    if ((off | len | (off + len) | (b.length - (off + len))) < 0) {
      throw new IndexOutOfBoundsException();
    } else if (len == 0) {
      return 0;
    }
    int n = 0;
    for (;;) {
      int nread = read1(b, off + n, len - n);
      if (nread <= 0) {
        return n == 0 ? nread : n;
      }
      n += nread;
      if (n >= len) {
        return n;
      }
      InputStream input = in;
      if (input != null && input.available() <= 0) {
        return n;
      }
    }
  }

  @Override
  public synchronized long skip(long n) throws IOException {
    getBufIfOpen();
    if (n <= 0) {
      return 0;
    }
    long avail = count - pos;
    if (avail <= 0) {
      if (markpos < 0) {
        return getInIfOpen().skip(n);
      }
      fill();
      avail = count - pos;
      if (avail <= 0) {
        return 0;
      }
    }
    long skipped = avail < n ? avail : n;
    pos += (int) skipped;
    return skipped;
  }

  @Override
  public synchronized int available() throws IOException {
    int n = count - pos;
    int avail = getInIfOpen().available();
    return n > (Integer.MAX_VALUE - avail) ? Integer.MAX_VALUE : n + avail;
  }

  @Override
  public synchronized void mark(int readlimit) {
    marklimit = readlimit;
    markpos = pos;
  }

  @Override
  public synchronized void reset() throws IOException {
    getBufIfOpen();
    if (markpos < 0) {
      throw new IOException("Resetting to invalid mark");
    }
    pos = markpos;
  }

  @Override
  public boolean markSupported() {
    return true;
  }

  @Override
  public void close() throws IOException {
    InputStream input;
    synchronized (this) {
      if (buf == null) {
        return;
      }
      buf = null;
      input = in;
      in = null;
    }
    if (input != null) {
      input.close();
    }
  }
}
