package java.nio;

/** The read-only big-endian view of a heap byte buffer as int values. */
class ByteBufferAsIntBufferRB extends ByteBufferAsIntBuffer {
  ByteBufferAsIntBufferRB(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, true, true);
  }
}
