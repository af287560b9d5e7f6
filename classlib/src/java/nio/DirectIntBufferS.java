package java.nio;

/** The byte-swapped view of a direct byte buffer's memory as int values. */
class DirectIntBufferS extends DirectIntBuffer {
  DirectIntBufferS(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, true, false);
  }
}
