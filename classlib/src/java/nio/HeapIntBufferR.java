package java.nio;

/** The read-only int buffer over a Java array. */
class HeapIntBufferR extends HeapIntBuffer {
  HeapIntBufferR(int[] buf, int mark, int pos, int lim, int cap, int off) {
    super(buf, mark, pos, lim, cap, off);
    isReadOnly = true;
  }
}
