package java.nio.channels;

import java.io.IOException;

/** A lock on a region of a file, held through the channel that acquired it until released. */
public abstract class FileLock implements AutoCloseable {
  private final Channel channel;
  private final long position;
  private final long size;
  private final boolean shared;

  private static Channel checked(Channel channel, long position, long size) {
    if (position < 0) {
      throw new IllegalArgumentException("Negative position");
    }
    if (size < 0) {
      throw new IllegalArgumentException("Negative size");
    }
    if (position + size < 0) {
      throw new IllegalArgumentException("Negative position + size");
    }
    return channel;
  }

  protected FileLock(FileChannel channel, long position, long size, boolean shared) {
    this.channel = checked(channel, position, size);
    this.position = position;
    this.size = size;
    this.shared = shared;
  }

  public final FileChannel channel() {
    return (FileChannel) channel;
  }

  public Channel acquiredBy() {
    return channel;
  }

  public final long position() {
    return position;
  }

  public final long size() {
    return size;
  }

  public final boolean isShared() {
    return shared;
  }

  public final boolean overlaps(long position, long size) {
    if (position + size <= this.position) {
      return false;
    }
    return this.position + this.size > position;
  }

  public abstract boolean isValid();

  public abstract void release() throws IOException;

  @Override
  public final void close() throws IOException {
    release();
  }

  @Override
  public final String toString() {
    return getClass().getName() + "[" + position + ":" + size + " "
        + (shared ? "shared" : "exclusive") + " " + (isValid() ? "valid" : "invalid") + "]";
  }
}
