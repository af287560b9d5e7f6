package java.nio;

/** The read-only char buffer over a Java array. */
class HeapCharBufferR extends HeapCharBuffer {
  HeapCharBufferR(char[] buf, int mark, int pos, int lim, int cap, int off) {
    super(buf, mark, pos, lim, cap, off);
    isReadOnly = true;
  }
}
