package java.nio;

/** The byte-swapped view of a direct byte buffer's memory as double values. */
class DirectDoubleBufferS extends DirectDoubleBuffer {
  DirectDoubleBufferS(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, true, false);
  }
}
