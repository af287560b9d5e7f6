package java.nio;

/**
 * The $t buffer over the bytes of a heap byte buffer from byte off on, each value $S bytes in
 * the order fixed when the view was made (ByteBufferAs$TBufferB, ...L, and the read-only ...RB
 * and ...RL). The view reads the bytes directly, whatever the byte buffer's position and limit.
 */
abstract class ByteBufferAs$TBuffer extends $TBuffer {
  final ByteBuffer bb;
  final int byteOffset;
  final boolean bigEndian;

  ByteBufferAs$TBuffer(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.bb = bb;
    this.byteOffset = off;
    this.bigEndian = bigEndian;
    this.isReadOnly = readOnly;
  }

  /** The view of the given order and read-only kind. */
  static ByteBufferAs$TBuffer of(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    if (readOnly) {
      return bigEndian ? new ByteBufferAs$TBufferRB(bb, mark, pos, lim, cap, off)
          : new ByteBufferAs$TBufferRL(bb, mark, pos, lim, cap, off);
    }
    return bigEndian ? new ByteBufferAs$TBufferB(bb, mark, pos, lim, cap, off)
        : new ByteBufferAs$TBufferL(bb, mark, pos, lim, cap, off);
  }

  @Override
  public $TBuffer slice() {
    int rem = remaining();
    return of(bb, -1, 0, rem, rem, byteOffset + position() * $S, bigEndian, isReadOnly);
  }

  @Override
  public $TBuffer duplicate() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian,
        isReadOnly);
  }

  @Override
  public $TBuffer asReadOnlyBuffer() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian, true);
  }

  @Override
  final $t getAt(int i) {
    $b bits = ($b) bb.loadAt(byteOffset + i * $S, $S, bigEndian);
    return $FROMBITS;
  }

  @Override
  final void putAt(int i, $t x) {
    bb.storeAt(byteOffset + i * $S, $S, $TOBITS, bigEndian);
  }

  @Override
  public boolean isDirect() {
    return false;
  }

  @Override
  public ByteOrder order() {
    return bigEndian ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN;
  }
}
