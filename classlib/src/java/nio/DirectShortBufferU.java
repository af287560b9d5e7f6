package java.nio;

/** The native-order view of a direct byte buffer's memory as short values. */
class DirectShortBufferU extends DirectShortBuffer {
  DirectShortBufferU(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, false, false);
  }
}
