package java.nio;

/** The read-only native-order view of a direct byte buffer's memory as float values. */
class DirectFloatBufferRU extends DirectFloatBuffer {
  DirectFloatBufferRU(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, false, true);
  }
}
