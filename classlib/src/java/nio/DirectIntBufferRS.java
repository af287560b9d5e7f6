package java.nio;

/** The read-only byte-swapped view of a direct byte buffer's memory as int values. */
class DirectIntBufferRS extends DirectIntBuffer {
  DirectIntBufferRS(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, true, true);
  }
}
