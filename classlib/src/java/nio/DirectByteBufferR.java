package java.nio;

/** The read-only byte buffer over native memory. */
class DirectByteBufferR extends DirectByteBuffer {
  DirectByteBufferR(DirectByteBuffer db, int mark, int pos, int lim, int cap, int off) {
    super(db, mark, pos, lim, cap, off, true);
  }
}
