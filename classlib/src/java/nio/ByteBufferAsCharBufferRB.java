package java.nio;

/** The read-only big-endian view of a heap byte buffer as char values. */
class ByteBufferAsCharBufferRB extends ByteBufferAsCharBuffer {
  ByteBufferAsCharBufferRB(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, true, true);
  }
}
