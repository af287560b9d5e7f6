package sun.nio.ch;

import java.io.FileDescriptor;
import java.io.IOException;

/**
 * The kernel's file operations on a descriptor for the file channels. Reads and writes answer
 * a count or a status of IOStatus; lock0 answers LOCKED, NO_LOCK or INTERRUPTED.
 */
final class FileDispatcherImpl {
  static final int NO_LOCK = -1;
  static final int LOCKED = 0;
  static final int INTERRUPTED = 2;

  private FileDispatcherImpl() {}

  static native int read0(FileDescriptor fd, long address, int len) throws IOException;

  static native int pread0(FileDescriptor fd, long address, int len, long position)
      throws IOException;

  static native int write0(FileDescriptor fd, long address, int len) throws IOException;

  static native int pwrite0(FileDescriptor fd, long address, int len, long position)
      throws IOException;

  static native long size0(FileDescriptor fd) throws IOException;

  static native int truncate0(FileDescriptor fd, long size) throws IOException;

  static native int force0(FileDescriptor fd, boolean metaData) throws IOException;

  static native int lock0(FileDescriptor fd, boolean blocking, long pos, long size,
      boolean shared) throws IOException;

  static native void release0(FileDescriptor fd, long pos, long size) throws IOException;
}
