package java.nio;

/** The big-endian view of a heap byte buffer as float values. */
class ByteBufferAsFloatBufferB extends ByteBufferAsFloatBuffer {
  ByteBufferAsFloatBufferB(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, true, false);
  }
}
