package java.io;

/** Reads the bytes of a file, or of a descriptor the runtime opened. */
public class FileInputStream extends InputStream {
  private final FileDescriptor fd;
  private final String path;
  private final Object closeLock = new Object();
  private volatile boolean closed;
  private java.nio.channels.FileChannel channel;

  public FileInputStream(String name) throws FileNotFoundException {
    this(name != null ? new File(name) : null);
  }

  public FileInputStream(File file) throws FileNotFoundException {
    String name = file != null ? file.getPath() : null;
    if (name == null) {
      throw new NullPointerException();
    }
    if (file.isInvalid()) {
      throw new FileNotFoundException("Invalid file path");
    }
    fd = new FileDescriptor();
    fd.attach(this);
    path = name;
    open0(name);
  }

  public FileInputStream(FileDescriptor fdObj) {
    if (fdObj == null) {
      throw new NullPointerException();
    }
    fd = fdObj;
    path = null;
    fd.attach(this);
  }

  private native void open0(String name) throws FileNotFoundException;

  private native int read0() throws IOException;

  private native int readBytes(byte[] b, int off, int len) throws IOException;

  private native void close0() throws IOException;

  @Override
  public int read() throws IOException {
    return read0();
  }

  @Override
  public int read(byte[] b) throws IOException {
    return readBytes(b, 0, b.length);
  }

  @Override
  public int read(byte[] b, int off, int len) throws IOException {
    return readBytes(b, off, len);
  }

  @Override
  public native long skip(long n) throws IOException;

  @Override
  public native int available() throws IOException;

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

  /** The channel over this file, made at the first call; it shares the file position. */
  public java.nio.channels.FileChannel getChannel() {
    synchronized (this) {
      if (channel == null) {
        channel = sun.nio.ch.FileChannelImpl.open(fd, path, true, false, false, this);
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

  @Override
  protected void finalize() throws IOException {
    if (fd != null && fd != FileDescriptor.in) {
      close();
    }
  }
}
