package java.io;

/** Writes bytes to a file, or to a descriptor the runtime opened. */
public class FileOutputStream extends OutputStream {
  private final FileDescriptor fd;
  private final boolean append;
  private final String path;
  private final Object closeLock = new Object();
  private volatile boolean closed;
  private java.nio.channels.FileChannel channel;

  public FileOutputStream(String name) throws FileNotFoundException {
    this(name != null ? new File(name) : null, false);
  }

  public FileOutputStream(String name, boolean append) throws FileNotFoundException {
    this(name != null ? new File(name) : null, append);
  }

  public FileOutputStream(File file) throws FileNotFoundException {
    this(file, false);
  }

  public FileOutputStream(File file, boolean append) throws FileNotFoundException {
    String name = file != null ? file.getPath() : null;
    if (name == null) {
      throw new NullPointerException();
    }
    if (file.isInvalid()) {
      throw new FileNotFoundException("Invalid file path");
    }
    fd = new FileDescriptor();
    fd.attach(this);
    this.append = append;
    path = name;
    open0(name, append);
  }

  public FileOutputStream(FileDescriptor fdObj) {
    if (fdObj == null) {
      throw new NullPointerException();
    }
    fd = fdObj;
    append = false;
    path = null;
    fd.attach(this);
  }

  private native void open0(String name, boolean append) throws FileNotFoundException;

  private native void write(int b, boolean append) throws IOException;

  private native void writeBytes(byte[] b, int off, int len, boolean append) throws IOException;

  private native void close0() throws IOException;

  @Override
  public void write(int b) throws IOException {
    write(b, append);
  }

  @Override
  public void write(byte[] b) throws IOException {
    writeBytes(b, 0, b.length, append);
  }

  @Override
  public void write(byte[] b, int off, int len) throws IOException {
    writeBytes(b, off, len, append);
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

  /** The channel over this file, made at the first call; it shares the file position. */
  public java.nio.channels.FileChannel getChannel() {
    synchronized (this) {
      if (channel == null) {
        channel = sun.nio.ch.FileChannelImpl.open(fd, path, false, true, append, this);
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
    if (fd == FileDescriptor.out || fd == FileDescriptor.err) {
      flush();
    } else if (fd != null) {
      close();
    }
  }
}
