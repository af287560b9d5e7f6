package java.nio;

/** The read-only native-order view of a direct byte buffer's memory as double values. */
class DirectDoubleBufferRU extends DirectDoubleBuffer {
  DirectDoubleBufferRU(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, false, true);
  }
}
