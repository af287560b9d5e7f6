package java.nio;

/** The read-only long buffer over a Java array. */
class HeapLongBufferR extends HeapLongBuffer {
  HeapLongBufferR(long[] buf, int mark, int pos, int lim, int cap, int off) {
    super(buf, mark, pos, lim, cap, off);
    isReadOnly = true;
  }
}
