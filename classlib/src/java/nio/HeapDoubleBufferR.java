package java.nio;

/** The read-only double buffer over a Java array. */
class HeapDoubleBufferR extends HeapDoubleBuffer {
  HeapDoubleBufferR(double[] buf, int mark, int pos, int lim, int cap, int off) {
    super(buf, mark, pos, lim, cap, off);
    isReadOnly = true;
  }
}
