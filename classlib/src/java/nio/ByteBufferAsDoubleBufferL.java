package java.nio;

/** The little-endian view of a heap byte buffer as double values. */
class ByteBufferAsDoubleBufferL extends ByteBufferAsDoubleBuffer {
  ByteBufferAsDoubleBufferL(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, false, false);
  }
}
