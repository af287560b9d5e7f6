package sun.nio.ch;

import java.io.IOException;
import java.nio.channels.ClosedChannelException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;

/** A lock of a file channel: valid until released or until its channel closes. */
final class FileLockImpl extends FileLock {
  private volatile boolean invalid;

  FileLockImpl(FileChannel channel, long position, long size, boolean shared) {
    super(channel, position, size, shared);
  }

  @Override
  public boolean isValid() {
    return !invalid;
  }

  void invalidate() {
    invalid = true;
  }

  @Override
  public synchronized void release() throws IOException {
    FileChannelImpl ch = (FileChannelImpl) acquiredBy();
    if (!ch.isOpen()) {
      throw new ClosedChannelException();
    }
    if (!invalid) {
      ch.release(this);
      invalid = true;
    }
  }
}
