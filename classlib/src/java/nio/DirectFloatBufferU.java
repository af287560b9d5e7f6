package java.nio;

/** The native-order view of a direct byte buffer's memory as float values. */
class DirectFloatBufferU extends DirectFloatBuffer {
  DirectFloatBufferU(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, false, false);
  }
}
