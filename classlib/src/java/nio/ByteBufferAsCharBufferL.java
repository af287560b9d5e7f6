package java.nio;

/** The little-endian view of a heap byte buffer as char values. */
class ByteBufferAsCharBufferL extends ByteBufferAsCharBuffer {
  ByteBufferAsCharBufferL(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, false, false);
  }
}
