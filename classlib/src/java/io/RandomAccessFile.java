package java.io;

/** A file read and written at a movable file pointer. */
public class RandomAccessFile implements DataOutput, DataInput, Closeable {
  private static final int O_RDONLY = 1;
  private static final int O_RDWR = 2;
  private static final int O_SYNC = 4;
  private static final int O_DSYNC = 8;

  private final FileDescriptor fd;
  private final String path;
  private final Object closeLock = new Object();
  private volatile boolean closed;
  private final boolean rw;
  private java.nio.channels.FileChannel channel;

  public RandomAccessFile(String name, String mode) throws FileNotFoundException {
    this(name != null ? new File(name) : null, mode);
  }

  public RandomAccessFile(File file, String mode) throws FileNotFoundException {
    String name = file != null ? file.getPath() : null;
    int imode = -1;
    if (mode.equals("r")) {
      imode = O_RDONLY;
    } else if (mode.startsWith("rw")) {
      imode = O_RDWR;
      if (mode.length() > 2) {
        if (mode.equals("rws")) {
          imode |= O_SYNC;
        } else if (mode.equals("rwd")) {
          imode |= O_DSYNC;
        } else {
          imode = -1;
        }
      }
    }
    if (imode < 0) {
      throw new IllegalArgumentException("Illegal mode \"" + mode
          + "\" must be one of \"r\", \"rw\", \"rws\", or \"rwd\"");
    }
    if (name == null) {
      throw new NullPointerException();
    }
    if (file.isInvalid()) {
      throw new FileNotFoundException("Invalid file path");
    }
    fd = new FileDescriptor();
    fd.attach(this);
    path = name;
    rw = (imode & O_RDWR) != 0;
    open0(name, imode);
  }

  private native void open0(String name, int mode) throws FileNotFoundException;

  private native int read0() throws IOException;

  private native int readBytes(byte[] b, int off, int len) throws IOException;

  private native void write0(int b) throws IOException;

  private native void writeBytes(byte[] b, int off, int len) throws IOException;

  private native void seek0(long pos) throws IOException;

  private native void close0() throws IOException;

  public native long getFilePointer() throws IOException;

  public native long length() throws IOException;

  public native void setLength(long newLength) throws IOException;

  /** The channel over this file, made at the first call; it shares the file position. */
  public final java.nio.channels.FileChannel getChannel() {
    synchronized (this) {
      if (channel == null) {
        channel = sun.nio.ch.FileChannelImpl.open(fd, path, true, rw, this);
      }
      return channel;
    }
  }

  public final FileDescriptor getFD() throws IOException {
    if (fd != null) {
      return fd;
    }
    throw new IOException();
  }

  public int read() throws IOException {
    return read0();
  }

  public int read(byte[] b, int off, int len) throws IOException {
    return readBytes(b, off, len);
  }

  public int read(byte[] b) throws IOException {
    return readBytes(b, 0, b.length);
  }

  @Override
  public final void readFully(byte[] b) throws IOException {
    readFully(b, 0, b.length);
  }

  @Override
  public final void readFully(byte[] b, int off, int len) throws IOException {
    int n = 0;
    do {
      int count = this.read(b, off + n, len - n);
      if (count < 0) {
        throw new EOFException();
      }
      n += count;
    } while (n < len);
  }

  @Override
  public int skipBytes(int n) throws IOException {
    if (n <= 0) {
      return 0;
    }
    long pos = getFilePointer();
    long len = length();
    long newpos = pos + n;
    if (newpos > len) {
      newpos = len;
    }
    seek(newpos);
    return (int) (newpos - pos);
  }

  @Override
  public void write(int b) throws IOException {
    write0(b);
  }

  @Override
  public void write(byte[] b) throws IOException {
    writeBytes(b, 0, b.length);
  }

  @Override
  public void write(byte[] b, int off, int len) throws IOException {
    writeBytes(b, off, len);
  }

  public void seek(long pos) throws IOException {
    if (pos < 0) {
      throw new IOException("Negative seek offset");
    }
    seek0(pos);
  }

  @Override
  public void close() throws IOException {
    synchronized (closeLock) {
      if (closed) {
        return;
      }
      closed = true;
    }
    java.nio.channels.FileChannel ch = channel;
    if (ch != null) {
      ch.close();
    }
    fd.closeAll(new Closeable() {
      @Override
      public void close() throws IOException {
        close0();
      }
    });
  }

  private int readOrFail() throws IOException {
    int ch = this.read();
    if (ch < 0) {
      throw new EOFException();
    }
    return ch;
  }

  @Override
  public final boolean readBoolean() throws IOException {
    return readOrFail() != 0;
  }

  @Override
  public final byte readByte() throws IOException {
    return (byte) readOrFail();
  }

  @Override
  public final int readUnsignedByte() throws IOException {
    return readOrFail();
  }

  @Override
  public final short readShort() throws IOException {
    return (short) readUnsignedShort();
  }

  @Override
  public final int readUnsignedShort() throws IOException {
    int ch1 = this.read();
    int ch2 = this.read();
    if ((ch1 | ch2) < 0) {
      throw new EOFException();
    }
    return (ch1 << 8) + ch2;
  }

  @Override
  public final char readChar() throws IOException {
    return (char) readUnsignedShort();
  }

  @Override
  public final int readInt() throws IOException {
    int ch1 = this.read();
    int ch2 = this.read();
    int ch3 = this.read();
    int ch4 = this.read();
    if ((ch1 | ch2 | ch3 | ch4) < 0) {
      throw new EOFException();
    }
    return (ch1 << 24) + (ch2 << 16) + (ch3 << 8) + ch4;
  }

  @Override
  public final long readLong() throws IOException {
    return ((long) readInt() << 32) + (readInt() & 0xFFFFFFFFL);
  }

  @Override
  public final float readFloat() throws IOException {
    return Float.intBitsToFloat(readInt());
  }

  @Override
  public final double readDouble() throws IOException {
    return Double.longBitsToDouble(readLong());
  }

  @Override
  public final String readLine() throws IOException {
    StringBuilder input = new StringBuilder();
    int c = -1;
    boolean eol = false;
    while (!eol) {
      switch (c = read()) {
        case -1:
        case '\n':
          eol = true;
          break;
        case '\r':
          eol = true;
          long cur = getFilePointer();
          if (read() != '\n') {
            seek(cur);
          }
          break;
        default:
          input.append((char) c);
          break;
      }
    }
    if (c == -1 && input.length() == 0) {
      return null;
    }
    return input.toString();
  }

  @Override
  public final String readUTF() throws IOException {
    int utflen = readUnsignedShort();
    byte[] bytes = new byte[utflen];
    readFully(bytes, 0, utflen);
    return ModifiedUtf8.decode(bytes, 0, utflen);
  }

  @Override
  public final void writeBoolean(boolean v) throws IOException {
    write(v ? 1 : 0);
  }

  @Override
  public final void writeByte(int v) throws IOException {
    write(v);
  }

  @Override
  public final void writeShort(int v) throws IOException {
    write(new byte[] {(byte) (v >>> 8), (byte) v}, 0, 2);
  }

  @Override
  public final void writeChar(int v) throws IOException {
    writeShort(v);
  }

  @Override
  public final void writeInt(int v) throws IOException {
    write(new byte[] {(byte) (v >>> 24), (byte) (v >>> 16), (byte) (v >>> 8), (byte) v}, 0, 4);
  }

  @Override
  public final void writeLong(long v) throws IOException {
    writeInt((int) (v >>> 32));
    writeInt((int) v);
  }

  @Override
  public final void writeFloat(float v) throws IOException {
    writeInt(Float.floatToIntBits(v));
  }

  @Override
  public final void writeDouble(double v) throws IOException {
    writeLong(Double.doubleToLongBits(v));
  }

  @Override
  public final void writeBytes(String s) throws IOException {
    int len = s.length();
    byte[] b = new byte[len];
    for (int i = 0; i < len; i++) {
      b[i] = (byte) s.charAt(i);
    }
    writeBytes(b, 0, len);
  }

  @Override
  public final void writeChars(String s) throws IOException {
    int clen = s.length();
    byte[] b = new byte[clen * 2];
    for (int i = 0; i < clen; i++) {
      char c = s.charAt(i);
      b[2 * i] = (byte) (c >>> 8);
      b[2 * i + 1] = (byte) c;
    }
    writeBytes(b, 0, b.length);
  }

  @Override
  public final void writeUTF(String str) throws IOException {
    byte[] bytes = ModifiedUtf8.encode(str);
    writeBytes(bytes, 0, bytes.length);
  }
}
