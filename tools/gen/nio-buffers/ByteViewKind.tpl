package java.nio;

/** The $KIND view of a heap byte buffer as $t values. */
class ByteBufferAs$TBuffer$SUFFIX extends ByteBufferAs$TBuffer {
  ByteBufferAs$TBuffer$SUFFIX(ByteBuffer bb, int mark, int pos, int lim, int cap, int off) {
    super(bb, mark, pos, lim, cap, off, $BIG, $RO);
  }
}
