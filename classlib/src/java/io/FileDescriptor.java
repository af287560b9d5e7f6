package java.io;

/**
 * An open file of the runtime. The kernel's stream natives work on the open file that
 * virtualFile refers to (0 when the descriptor is closed or was never opened); fd is -1 for
 * every descriptor the kernel opens. Streams that share a descriptor are recorded so that the
 * first close closes the descriptor for all of them.
 */
public final class FileDescriptor {
  private int fd;
  private long virtualFile;
  private Closeable parent;
  private Closeable[] otherParents;
  private int otherParentCount;
  private boolean closed;

  public static final FileDescriptor in = standardStream(0);
  public static final FileDescriptor out = standardStream(1);
  public static final FileDescriptor err = standardStream(2);

  public FileDescriptor() {
    fd = -1;
  }

  private static native FileDescriptor standardStream(int fd);

  public boolean valid() {
    return virtualFile != 0;
  }

  public native void sync() throws SyncFailedException;

  /** Records a stream that uses this descriptor. */
  synchronized void attach(Closeable c) {
    if (parent == null) {
      parent = c;
      return;
    }
    if (otherParents == null) {
      otherParents = new Closeable[2];
    } else if (otherParentCount == otherParents.length) {
      Closeable[] grown = new Closeable[otherParentCount * 2];
      System.arraycopy(otherParents, 0, grown, 0, otherParentCount);
      otherParents = grown;
    }
    otherParents[otherParentCount++] = c;
  }

  /**
   * Closes every stream that shares this descriptor, then the descriptor itself through
   * releaser, once: a second call does nothing. The first exception is thrown after all were
   * tried, later ones suppressed into it.
   */
  synchronized void closeAll(Closeable releaser) throws IOException {
    if (closed) {
      return;
    }
    closed = true;
    IOException failure = null;
    Closeable[] all = new Closeable[otherParentCount + 1];
    all[0] = parent;
    for (int i = 0; i < otherParentCount; i++) {
      all[i + 1] = otherParents[i];
    }
    for (Closeable c : all) {
      if (c == null || c == releaser) {
        continue;
      }
      try {
        c.close();
      } catch (IOException e) {
        if (failure == null) {
          failure = e;
        } else {
          failure.addSuppressed(e);
        }
      }
    }
    try {
      releaser.close();
    } catch (IOException e) {
      if (failure == null) {
        failure = e;
      } else {
        failure.addSuppressed(e);
      }
    }
    if (failure != null) {
      throw failure;
    }
  }
}
