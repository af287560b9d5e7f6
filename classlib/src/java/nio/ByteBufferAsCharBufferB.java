package java.nio;

/** The big-endian view of a heap byte buffer as char values. */
class ByteBufferAsCharBufferB extends ByteBufferAsCharBuffer {
  ByteBufferAsCharBufferB(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, true, false);
  }
}
