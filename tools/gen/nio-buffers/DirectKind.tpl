package java.nio;

/** The $KIND view of a direct byte buffer's memory as $t values. */
class Direct$TBuffer$SUFFIX extends Direct$TBuffer {
  Direct$TBuffer$SUFFIX(Object att, long address, int mark, int pos, int lim, int cap) {
    super(att, address, mark, pos, lim, cap, $SWAP, $RO);
  }
}
