package java.nio.channels;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.MappedByteBuffer;
import java.nio.channels.spi.AbstractInterruptibleChannel;

/**
 * A channel over a file: reads and writes at its own position or at given ones, size,
 * truncation, forcing to the device, transfers, mapping and byte-range locks.
 */
public abstract class FileChannel extends AbstractInterruptibleChannel
    implements SeekableByteChannel, GatheringByteChannel, ScatteringByteChannel {
  protected FileChannel() {}

  @Override
  public abstract int read(ByteBuffer dst) throws IOException;

  @Override
  public abstract long read(ByteBuffer[] dsts, int offset, int length) throws IOException;

  @Override
  public final long read(ByteBuffer[] dsts) throws IOException {
    return read(dsts, 0, dsts.length);
  }

  @Override
  public abstract int write(ByteBuffer src) throws IOException;

  @Override
  public abstract long write(ByteBuffer[] srcs, int offset, int length) throws IOException;

  @Override
  public final long write(ByteBuffer[] srcs) throws IOException {
    return write(srcs, 0, srcs.length);
  }

  @Override
  public abstract long position() throws IOException;

  @Override
  public abstract FileChannel position(long newPosition) throws IOException;

  @Override
  public abstract long size() throws IOException;

  @Override
  public abstract FileChannel truncate(long size) throws IOException;

  public abstract void force(boolean metaData) throws IOException;

  public abstract long transferTo(long position, long count, WritableByteChannel target)
      throws IOException;

  public abstract long transferFrom(ReadableByteChannel src, long position, long count)
      throws IOException;

  public abstract int read(ByteBuffer dst, long position) throws IOException;

  public abstract int write(ByteBuffer src, long position) throws IOException;

  /** How a region of a file is mapped. */
  public static class MapMode {
    public static final MapMode READ_ONLY = new MapMode("READ_ONLY");
    public static final MapMode READ_WRITE = new MapMode("READ_WRITE");
    public static final MapMode PRIVATE = new MapMode("PRIVATE");

    private final String name;

    private MapMode(String name) {
      this.name = name;
    }

    @Override
    public String toString() {
      return name;
    }
  }

  public abstract MappedByteBuffer map(MapMode mode, long position, long size)
      throws IOException;

  public abstract FileLock lock(long position, long size, boolean shared) throws IOException;

  public final FileLock lock() throws IOException {
    return lock(0L, Long.MAX_VALUE, false);
  }

  public abstract FileLock tryLock(long position, long size, boolean shared)
      throws IOException;

  public final FileLock tryLock() throws IOException {
    return tryLock(0L, Long.MAX_VALUE, false);
  }
}
