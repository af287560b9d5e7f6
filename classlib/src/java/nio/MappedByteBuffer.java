package java.nio;

import java.io.FileDescriptor;

/**
 * A direct byte buffer that may be a memory-mapped region of a file. Direct buffers that map
 * no file (allocateDirect, JNI's memory) are loaded and forced by definition: the three queries
 * answer at once.
 */
public abstract class MappedByteBuffer extends ByteBuffer {
  /** The mapped file's descriptor, or null when the buffer maps no file. */
  final FileDescriptor fd;

  MappedByteBuffer(int mark, int pos, int lim, int cap, FileDescriptor fd) {
    super(mark, pos, lim, cap, null, 0);
    this.fd = fd;
  }

  MappedByteBuffer(int mark, int pos, int lim, int cap) {
    this(mark, pos, lim, cap, null);
  }

  public final boolean isLoaded() {
    return true;
  }

  public final MappedByteBuffer load() {
    return this;
  }

  public final MappedByteBuffer force() {
    return this;
  }
}
