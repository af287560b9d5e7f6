package java.nio;

/** The read-only big-endian view of a heap byte buffer as long values. */
class ByteBufferAsLongBufferRB extends ByteBufferAsLongBuffer {
  ByteBufferAsLongBufferRB(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, true, true);
  }
}
