package java.nio;

/** The read-only short buffer over a Java array. */
class HeapShortBufferR extends HeapShortBuffer {
  HeapShortBufferR(short[] buf, int mark, int pos, int lim, int cap, int off) {
    super(buf, mark, pos, lim, cap, off);
    isReadOnly = true;
  }
}
