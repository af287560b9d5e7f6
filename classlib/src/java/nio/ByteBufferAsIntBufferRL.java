package java.nio;

/** The read-only little-endian view of a heap byte buffer as int values. */
class ByteBufferAsIntBufferRL extends ByteBufferAsIntBuffer {
  ByteBufferAsIntBufferRL(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, false, true);
  }
}
