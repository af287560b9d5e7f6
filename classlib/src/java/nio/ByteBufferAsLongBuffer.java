package java.nio;

/**
 * The long buffer over the bytes of a heap byte buffer from byte off on, each value 8 bytes in
 * the order fixed when the view was made (ByteBufferAsLongBufferB, ...L, and the read-only ...RB
 * and ...RL). The view reads the bytes directly, whatever the byte buffer's position and limit.
 */
abstract class ByteBufferAsLongBuffer extends LongBuffer {
  final ByteBuffer bb;
  final int byteOffset;
  final boolean bigEndian;

  ByteBufferAsLongBuffer(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.bb = bb;
    this.byteOffset = off;
    this.bigEndian = bigEndian;
    this.isReadOnly = readOnly;
  }

  /** The view of the given order and read-only kind. */
  static ByteBufferAsLongBuffer of(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    if (readOnly) {
      return bigEndian ? new ByteBufferAsLongBufferRB(bb, mark, pos, lim, cap, off)
          : new ByteBufferAsLongBufferRL(bb, mark, pos, lim, cap, off);
    }
    return bigEndian ? new ByteBufferAsLongBufferB(bb, mark, pos, lim, cap, off)
        : new ByteBufferAsLongBufferL(bb, mark, pos, lim, cap, off);
  }

  @Override
  public LongBuffer slice() {
    int rem = remaining();
    return of(bb, -1, 0, rem, rem, byteOffset + position() * 8, bigEndian, isReadOnly);
  }

  @Override
  public LongBuffer duplicate() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian,
        isReadOnly);
  }

  @Override
  public LongBuffer asReadOnlyBuffer() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian, true);
  }

  @Override
  final long getAt(int i) {
    long bits = (long) bb.loadAt(byteOffset + i * 8, 8, bigEndian);
    return bits;
  }

  @Override
  final void putAt(int i, long x) {
    bb.storeAt(byteOffset + i * 8, 8, x, bigEndian);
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
