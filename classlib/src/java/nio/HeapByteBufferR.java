package java.nio;

/** The read-only byte buffer over a Java array. */
class HeapByteBufferR extends HeapByteBuffer {
  HeapByteBufferR(byte[] buf, int mark, int pos, int lim, int cap, int off) {
    super(buf, mark, pos, lim, cap, off, true);
  }
}
