package java.nio;

/** The byte-swapped view of a direct byte buffer's memory as char values. */
class DirectCharBufferS extends DirectCharBuffer {
  DirectCharBufferS(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, true, false);
  }
}
