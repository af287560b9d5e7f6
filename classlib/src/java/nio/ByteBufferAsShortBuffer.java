package java.nio;

/**
 * The short buffer over the bytes of a heap byte buffer from byte off on, each value 2 bytes in
 * the order fixed when the view was made (ByteBufferAsShortBufferB, ...L, and the read-only ...RB
 * and ...RL). The view reads the bytes directly, whatever the byte buffer's position and limit.
 */
abstract class ByteBufferAsShortBuffer extends ShortBuffer {
  final ByteBuffer bb;
  final int byteOffset;
  final boolean bigEndian;

  ByteBufferAsShortBuffer(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.bb = bb;
    this.byteOffset = off;
    this.bigEndian = bigEndian;
    this.isReadOnly = readOnly;
  }

  /** The view of the given order and read-only kind. */
  static ByteBufferAsShortBuffer of(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    if (readOnly) {
      return bigEndian ? new ByteBufferAsShortBufferRB(bb, mark, pos, lim, cap, off)
          : new ByteBufferAsShortBufferRL(bb, mark, pos, lim, cap, off);
    }
    return bigEndian ? new ByteBufferAsShortBufferB(bb, mark, pos, lim, cap, off)
        : new ByteBufferAsShortBufferL(bb, mark, pos, lim, cap, off);
  }

  @Override
  public ShortBuffer slice() {
    int rem = remaining();
    return of(bb, -1, 0, rem, rem, byteOffset + position() * 2, bigEndian, isReadOnly);
  }

  @Override
  public ShortBuffer duplicate() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian,
        isReadOnly);
  }

  @Override
  public ShortBuffer asReadOnlyBuffer() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian, true);
  }

  @Override
  final short getAt(int i) {
    short bits = (short) bb.loadAt(byteOffset + i * 2, 2, bigEndian);
    return bits;
  }

  @Override
  final void putAt(int i, short x) {
    bb.storeAt(byteOffset + i * 2, 2, x, bigEndian);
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
