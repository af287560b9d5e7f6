package java.nio;

/** The little-endian view of a heap byte buffer as short values. */
class ByteBufferAsShortBufferL extends ByteBufferAsShortBuffer {
  ByteBufferAsShortBufferL(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, false, false);
  }
}
