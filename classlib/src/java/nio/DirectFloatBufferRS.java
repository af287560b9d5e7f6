package java.nio;

/** The read-only byte-swapped view of a direct byte buffer's memory as float values. */
class DirectFloatBufferRS extends DirectFloatBuffer {
  DirectFloatBufferRS(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, true, true);
  }
}
