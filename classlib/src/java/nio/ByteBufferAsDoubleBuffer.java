package java.nio;

/**
 * The double buffer over the bytes of a heap byte buffer from byte off on, each value 8 bytes in
 * the order fixed when the view was made (ByteBufferAsDoubleBufferB, ...L, and the read-only ...RB
 * and ...RL). The view reads the bytes directly, whatever the byte buffer's position and limit.
 */
abstract class ByteBufferAsDoubleBuffer extends DoubleBuffer {
  final ByteBuffer bb;
  final int byteOffset;
  final boolean bigEndian;

  ByteBufferAsDoubleBuffer(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.bb = bb;
    this.byteOffset = off;
    this.bigEndian = bigEndian;
    this.isReadOnly = readOnly;
  }

  /** The view of the given order and read-only kind. */
  static ByteBufferAsDoubleBuffer of(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    if (readOnly) {
      return bigEndian ? new ByteBufferAsDoubleBufferRB(bb, mark, pos, lim, cap, off)
          : new ByteBufferAsDoubleBufferRL(bb, mark, pos, lim, cap, off);
    }
    return bigEndian ? new ByteBufferAsDoubleBufferB(bb, mark, pos, lim, cap, off)
        : new ByteBufferAsDoubleBufferL(bb, mark, pos, lim, cap, off);
  }

  @Override
  public DoubleBuffer slice() {
    int rem = remaining();
    return of(bb, -1, 0, rem, rem, byteOffset + position() * 8, bigEndian, isReadOnly);
  }

  @Override
  public DoubleBuffer duplicate() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian,
        isReadOnly);
  }

  @Override
  public DoubleBuffer asReadOnlyBuffer() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian, true);
  }

  @Override
  final double getAt(int i) {
    long bits = (long) bb.loadAt(byteOffset + i * 8, 8, bigEndian);
    return Double.longBitsToDouble(bits);
  }

  @Override
  final void putAt(int i, double x) {
    bb.storeAt(byteOffset + i * 8, 8, Double.doubleToRawLongBits(x), bigEndian);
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
