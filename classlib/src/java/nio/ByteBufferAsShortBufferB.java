package java.nio;

/** The big-endian view of a heap byte buffer as short values. */
class ByteBufferAsShortBufferB extends ByteBufferAsShortBuffer {
  ByteBufferAsShortBufferB(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, true, false);
  }
}
