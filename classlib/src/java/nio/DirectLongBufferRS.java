package java.nio;

/** The read-only byte-swapped view of a direct byte buffer's memory as long values. */
class DirectLongBufferRS extends DirectLongBuffer {
  DirectLongBufferRS(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, true, true);
  }
}
