package java.nio;

/** The read-only float buffer over a Java array. */
class HeapFloatBufferR extends HeapFloatBuffer {
  HeapFloatBufferR(float[] buf, int mark, int pos, int lim, int cap, int off) {
    super(buf, mark, pos, lim, cap, off);
    isReadOnly = true;
  }
}
