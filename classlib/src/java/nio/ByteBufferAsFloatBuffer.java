package java.nio;

/**
 * The float buffer over the bytes of a heap byte buffer from byte off on, each value 4 bytes in
 * the order fixed when the view was made (ByteBufferAsFloatBufferB, ...L, and the read-only ...RB
 * and ...RL). The view reads the bytes directly, whatever the byte buffer's position and limit.
 */
abstract class ByteBufferAsFloatBuffer extends FloatBuffer {
  final ByteBuffer bb;
  final int byteOffset;
  final boolean bigEndian;

  ByteBufferAsFloatBuffer(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.bb = bb;
    this.byteOffset = off;
    this.bigEndian = bigEndian;
    this.isReadOnly = readOnly;
  }

  /** The view of the given order and read-only kind. */
  static ByteBufferAsFloatBuffer of(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    if (readOnly) {
      return bigEndian ? new ByteBufferAsFloatBufferRB(bb, mark, pos, lim, cap, off)
          : new ByteBufferAsFloatBufferRL(bb, mark, pos, lim, cap, off);
    }
    return bigEndian ? new ByteBufferAsFloatBufferB(bb, mark, pos, lim, cap, off)
        : new ByteBufferAsFloatBufferL(bb, mark, pos, lim, cap, off);
  }

  @Override
  public FloatBuffer slice() {
    int rem = remaining();
    return of(bb, -1, 0, rem, rem, byteOffset + position() * 4, bigEndian, isReadOnly);
  }

  @Override
  public FloatBuffer duplicate() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian,
        isReadOnly);
  }

  @Override
  public FloatBuffer asReadOnlyBuffer() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian, true);
  }

  @Override
  final float getAt(int i) {
    int bits = (int) bb.loadAt(byteOffset + i * 4, 4, bigEndian);
    return Float.intBitsToFloat(bits);
  }

  @Override
  final void putAt(int i, float x) {
    bb.storeAt(byteOffset + i * 4, 4, Float.floatToRawIntBits(x), bigEndian);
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
