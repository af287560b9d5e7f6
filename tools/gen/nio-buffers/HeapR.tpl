package java.nio;

/** The read-only $t buffer over a Java array. */
class Heap$TBufferR extends Heap$TBuffer {
  Heap$TBufferR($t[] buf, int mark, int pos, int lim, int cap, int off) {
    super(buf, mark, pos, lim, cap, off);
    isReadOnly = true;
  }
}
