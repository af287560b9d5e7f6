package java.nio;

/** The read-only native-order view of a direct byte buffer's memory as char values. */
class DirectCharBufferRU extends DirectCharBuffer {
  DirectCharBufferRU(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, false, true);
  }
}
