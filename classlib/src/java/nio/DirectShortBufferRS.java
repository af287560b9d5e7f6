package java.nio;

/** The read-only byte-swapped view of a direct byte buffer's memory as short values. */
class DirectShortBufferRS extends DirectShortBuffer {
  DirectShortBufferRS(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, true, true);
  }
}
