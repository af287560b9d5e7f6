package sun.nio.ch;

import java.io.Closeable;
import java.io.File;
import java.io.FileDescriptor;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.MappedByteBuffer;
import java.nio.channels.ClosedChannelException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.NonReadableChannelException;
import java.nio.channels.NonWritableChannelException;
import java.nio.channels.ReadableByteChannel;
import java.nio.channels.WritableByteChannel;

/**
 * The file channel of a FileInputStream, FileOutputStream or RandomAccessFile: it shares the
 * stream's descriptor, so the stream's position is the channel's, and closing either closes
 * both. Heap buffers go through a temporary direct buffer; reads never ask the kernel for 0
 * bytes. Transfers copy through a buffer.
 */
public class FileChannelImpl extends FileChannel {
  private static final int TRANSFER_SIZE = 8192;
  private static final int MAX_TEMPORARY = 64 * 1024;

  /** The allocation granularity of mappings: the page size. */
  private static final long ALLOCATION_GRANULARITY = initIDs();

  private final FileDescriptor fd;
  private final boolean readable;
  private final boolean writable;
  private final boolean append;
  private final Object parent;
  private final String lockKey;
  private final Object positionLock = new Object();

  private FileChannelImpl(FileDescriptor fd, String path, boolean readable, boolean writable,
      boolean append, Object parent) {
    this.fd = fd;
    this.readable = readable;
    this.writable = writable;
    this.append = append;
    this.parent = parent;
    this.lockKey = keyOf(path, fd);
  }

  public static FileChannel open(FileDescriptor fd, String path, boolean readable,
      boolean writable, Object parent) {
    return new FileChannelImpl(fd, path, readable, writable, false, parent);
  }

  public static FileChannel open(FileDescriptor fd, String path, boolean readable,
      boolean writable, boolean append, Object parent) {
    return new FileChannelImpl(fd, path, readable, writable, append, parent);
  }

  private static String keyOf(String path, FileDescriptor fd) {
    if (path == null) {
      return "descriptor " + System.identityHashCode(fd);
    }
    File f = new File(path);
    try {
      return f.getCanonicalPath();
    } catch (IOException e) {
      return f.getAbsolutePath();
    }
  }

  private static native long initIDs();

  private native long position0(FileDescriptor fd, long offset);

  private void ensureOpen() throws IOException {
    if (!isOpen()) {
      throw new ClosedChannelException();
    }
  }

  @Override
  protected void implCloseChannel() throws IOException {
    for (FileLockImpl lock : FileLockTable.removeAll(lockKey, this)) {
      if (lock.isValid()) {
        FileDispatcherImpl.release0(fd, lock.position(), lock.size());
        lock.invalidate();
      }
    }
    if (parent != null) {
      ((Closeable) parent).close();
    }
  }

  /** A direct buffer for n bytes of a heap buffer's transfer (at most MAX_TEMPORARY). */
  private static ByteBuffer temporary(int n) {
    return ByteBuffer.allocateDirect(Math.min(n, MAX_TEMPORARY));
  }

  private static long address(ByteBuffer direct) {
    return ((DirectBuffer) direct).address() + direct.position();
  }

  /** One read into dst at position (or the file position when negative); a status or count. */
  private int readOnce(ByteBuffer dst, long position) throws IOException {
    int rem = dst.remaining();
    if (rem == 0) {
      return 0;
    }
    if (dst.isDirect()) {
      int n = position < 0 ? FileDispatcherImpl.read0(fd, address(dst), rem)
          : FileDispatcherImpl.pread0(fd, address(dst), rem, position);
      if (n > 0) {
        dst.position(dst.position() + n);
      }
      return n;
    }
    ByteBuffer tmp = temporary(rem);
    int n = position < 0 ? FileDispatcherImpl.read0(fd, address(tmp), tmp.remaining())
        : FileDispatcherImpl.pread0(fd, address(tmp), tmp.remaining(), position);
    if (n > 0) {
      tmp.limit(n);
      dst.put(tmp);
    }
    return n;
  }

  /** One write from src at position (or the file position when negative); a count. */
  private int writeOnce(ByteBuffer src, long position) throws IOException {
    int rem = src.remaining();
    if (rem == 0) {
      return 0;
    }
    ByteBuffer from = src;
    if (!src.isDirect()) {
      from = temporary(rem);
      ByteBuffer part = src.duplicate();
      part.limit(part.position() + from.remaining());
      from.put(part);
      from.flip();
    }
    int n = position < 0 ? FileDispatcherImpl.write0(fd, address(from), from.remaining())
        : FileDispatcherImpl.pwrite0(fd, address(from), from.remaining(), position);
    if (n > 0) {
      src.position(src.position() + n);
    }
    return n;
  }

  @Override
  public int read(ByteBuffer dst) throws IOException {
    ensureOpen();
    if (!readable) {
      throw new NonReadableChannelException();
    }
    synchronized (positionLock) {
      int n = 0;
      try {
        begin();
        if (!isOpen()) {
          return 0;
        }
        do {
          n = readOnce(dst, -1);
        } while (n == IOStatus.INTERRUPTED && isOpen());
        return IOStatus.normalize(n);
      } finally {
        end(n > 0);
      }
    }
  }

  @Override
  public long read(ByteBuffer[] dsts, int offset, int length) throws IOException {
    if (offset < 0 || length < 0 || offset > dsts.length - length) {
      throw new IndexOutOfBoundsException();
    }
    ensureOpen();
    if (!readable) {
      throw new NonReadableChannelException();
    }
    long total = 0;
    for (int i = offset; i < offset + length; i++) {
      ByteBuffer dst = dsts[i];
      int want = dst.remaining();
      if (want == 0) {
        continue;
      }
      int n = read(dst);
      if (n < 0) {
        return total == 0 ? -1 : total;
      }
      total += n;
      if (n < want) {
        break;
      }
    }
    return total;
  }

  @Override
  public int write(ByteBuffer src) throws IOException {
    ensureOpen();
    if (!writable) {
      throw new NonWritableChannelException();
    }
    synchronized (positionLock) {
      int n = 0;
      try {
        begin();
        if (!isOpen()) {
          return 0;
        }
        if (append) {
          position0(fd, FileDispatcherImpl.size0(fd));
        }
        do {
          n = writeOnce(src, -1);
        } while (n == IOStatus.INTERRUPTED && isOpen());
        return IOStatus.normalize(n);
      } finally {
        end(n > 0);
      }
    }
  }

  @Override
  public long write(ByteBuffer[] srcs, int offset, int length) throws IOException {
    if (offset < 0 || length < 0 || offset > srcs.length - length) {
      throw new IndexOutOfBoundsException();
    }
    ensureOpen();
    if (!writable) {
      throw new NonWritableChannelException();
    }
    long total = 0;
    for (int i = offset; i < offset + length; i++) {
      ByteBuffer src = srcs[i];
      while (src.hasRemaining()) {
        int n = write(src);
        if (n <= 0) {
          return total;
        }
        total += n;
      }
    }
    return total;
  }

  @Override
  public long position() throws IOException {
    ensureOpen();
    synchronized (positionLock) {
      return append ? FileDispatcherImpl.size0(fd) : position0(fd, -1);
    }
  }

  @Override
  public FileChannel position(long newPosition) throws IOException {
    ensureOpen();
    if (newPosition < 0) {
      throw new IllegalArgumentException();
    }
    synchronized (positionLock) {
      position0(fd, newPosition);
      return this;
    }
  }

  @Override
  public long size() throws IOException {
    ensureOpen();
    return FileDispatcherImpl.size0(fd);
  }

  @Override
  public FileChannel truncate(long newSize) throws IOException {
    ensureOpen();
    if (newSize < 0) {
      throw new IllegalArgumentException("Negative size");
    }
    if (!writable) {
      throw new NonWritableChannelException();
    }
    synchronized (positionLock) {
      long p = position0(fd, -1);
      if (newSize < FileDispatcherImpl.size0(fd)) {
        FileDispatcherImpl.truncate0(fd, newSize);
      }
      position0(fd, Math.min(p, newSize));
      return this;
    }
  }

  @Override
  public void force(boolean metaData) throws IOException {
    ensureOpen();
    FileDispatcherImpl.force0(fd, metaData);
  }

  @Override
  public long transferTo(long position, long count, WritableByteChannel target)
      throws IOException {
    ensureOpen();
    if (!target.isOpen()) {
      throw new ClosedChannelException();
    }
    if (!readable) {
      throw new NonReadableChannelException();
    }
    if (target instanceof FileChannelImpl && !((FileChannelImpl) target).writable) {
      throw new NonWritableChannelException();
    }
    if (position < 0 || count < 0) {
      throw new IllegalArgumentException();
    }
    long size = size();
    if (position > size) {
      return 0;
    }
    long left = Math.min(count, size - position);
    ByteBuffer buf = ByteBuffer.allocateDirect((int) Math.min(left, TRANSFER_SIZE));
    long done = 0;
    while (done < left) {
      buf.clear();
      buf.limit((int) Math.min(buf.capacity(), left - done));
      int n = read(buf, position + done);
      if (n <= 0) {
        break;
      }
      buf.flip();
      while (buf.hasRemaining()) {
        int w = target.write(buf);
        if (w <= 0) {
          return done + n - buf.remaining();
        }
      }
      done += n;
    }
    return done;
  }

  @Override
  public long transferFrom(ReadableByteChannel src, long position, long count)
      throws IOException {
    ensureOpen();
    if (!src.isOpen()) {
      throw new ClosedChannelException();
    }
    if (!writable) {
      throw new NonWritableChannelException();
    }
    if (position < 0 || count < 0) {
      throw new IllegalArgumentException();
    }
    if (position > size()) {
      return 0;
    }
    ByteBuffer buf = ByteBuffer.allocateDirect((int) Math.min(count, TRANSFER_SIZE));
    long done = 0;
    while (done < count) {
      buf.clear();
      buf.limit((int) Math.min(buf.capacity(), count - done));
      int n = src.read(buf);
      if (n <= 0) {
        break;
      }
      buf.flip();
      while (buf.hasRemaining()) {
        int w = write(buf, position + done + (n - buf.remaining()));
        if (w <= 0) {
          return done + n - buf.remaining();
        }
      }
      done += n;
    }
    return done;
  }

  @Override
  public int read(ByteBuffer dst, long position) throws IOException {
    if (dst == null) {
      throw new NullPointerException();
    }
    if (position < 0) {
      throw new IllegalArgumentException("Negative position");
    }
    ensureOpen();
    if (!readable) {
      throw new NonReadableChannelException();
    }
    int n = 0;
    try {
      begin();
      if (!isOpen()) {
        return -1;
      }
      do {
        n = readOnce(dst, position);
      } while (n == IOStatus.INTERRUPTED && isOpen());
      return IOStatus.normalize(n);
    } finally {
      end(n > 0);
    }
  }

  @Override
  public int write(ByteBuffer src, long position) throws IOException {
    if (src == null) {
      throw new NullPointerException();
    }
    if (position < 0) {
      throw new IllegalArgumentException("Negative position");
    }
    ensureOpen();
    if (!writable) {
      throw new NonWritableChannelException();
    }
    int n = 0;
    try {
      begin();
      if (!isOpen()) {
        return -1;
      }
      do {
        n = writeOnce(src, position);
      } while (n == IOStatus.INTERRUPTED && isOpen());
      return IOStatus.normalize(n);
    } finally {
      end(n > 0);
    }
  }

  @Override
  public MappedByteBuffer map(MapMode mode, long position, long size) throws IOException {
    ensureOpen();
    if (mode == null) {
      throw new NullPointerException("Mode is null");
    }
    if (position < 0L) {
      throw new IllegalArgumentException("Negative position");
    }
    if (size < 0L) {
      throw new IllegalArgumentException("Negative size");
    }
    if (position + size < 0) {
      throw new IllegalArgumentException("Position + size overflow");
    }
    if (size > Integer.MAX_VALUE) {
      throw new IllegalArgumentException("Size exceeds Integer.MAX_VALUE");
    }
    if (mode != MapMode.READ_ONLY && !writable) {
      throw new NonWritableChannelException();
    }
    if (!readable) {
      throw new NonReadableChannelException();
    }
    // Mapped regions come with the kernel's mapping natives; until then no mapping is made.
    throw new IOException("Map failed: this runtime maps no files yet (granularity "
        + ALLOCATION_GRANULARITY + ")");
  }

  private FileLock lock(long position, long size, boolean shared, boolean blocking)
      throws IOException {
    ensureOpen();
    if (shared && !readable) {
      throw new NonReadableChannelException();
    }
    if (!shared && !writable) {
      throw new NonWritableChannelException();
    }
    if (size == 0) {
      size = Long.MAX_VALUE - Math.max(0, position);
    }
    FileLockImpl lock = new FileLockImpl(this, position, size, shared);
    FileLockTable.add(lockKey, lock);
    boolean held = false;
    try {
      begin();
      int n;
      do {
        n = FileDispatcherImpl.lock0(fd, blocking, position, size, shared);
      } while (n == FileDispatcherImpl.INTERRUPTED && isOpen());
      held = n == FileDispatcherImpl.LOCKED && isOpen();
    } finally {
      if (!held) {
        FileLockTable.remove(lockKey, lock);
      }
      end(held);
    }
    return held ? lock : null;
  }

  @Override
  public FileLock lock(long position, long size, boolean shared) throws IOException {
    return lock(position, size, shared, true);
  }

  @Override
  public FileLock tryLock(long position, long size, boolean shared) throws IOException {
    return lock(position, size, shared, false);
  }

  void release(FileLockImpl lock) throws IOException {
    ensureOpen();
    FileDispatcherImpl.release0(fd, lock.position(), lock.size());
    FileLockTable.remove(lockKey, lock);
  }
}
