package java.nio;

/** The read-only native-order view of a direct byte buffer's memory as int values. */
class DirectIntBufferRU extends DirectIntBuffer {
  DirectIntBufferRU(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, false, true);
  }
}
