package java.nio;

/**
 * The char buffer over the bytes of a heap byte buffer from byte off on, each value 2 bytes in
 * the order fixed when the view was made (ByteBufferAsCharBufferB, ...L, and the read-only ...RB
 * and ...RL). The view reads the bytes directly, whatever the byte buffer's position and limit.
 */
abstract class ByteBufferAsCharBuffer extends CharBuffer {
  final ByteBuffer bb;
  final int byteOffset;
  final boolean bigEndian;

  ByteBufferAsCharBuffer(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.bb = bb;
    this.byteOffset = off;
    this.bigEndian = bigEndian;
    this.isReadOnly = readOnly;
  }

  /** The view of the given order and read-only kind. */
  static ByteBufferAsCharBuffer of(ByteBuffer bb, int mark, int pos, int lim, int cap, int off,
      boolean bigEndian, boolean readOnly) {
    if (readOnly) {
      return bigEndian ? new ByteBufferAsCharBufferRB(bb, mark, pos, lim, cap, off)
          : new ByteBufferAsCharBufferRL(bb, mark, pos, lim, cap, off);
    }
    return bigEndian ? new ByteBufferAsCharBufferB(bb, mark, pos, lim, cap, off)
        : new ByteBufferAsCharBufferL(bb, mark, pos, lim, cap, off);
  }

  @Override
  public CharBuffer slice() {
    int rem = remaining();
    return of(bb, -1, 0, rem, rem, byteOffset + position() * 2, bigEndian, isReadOnly);
  }

  @Override
  public CharBuffer duplicate() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian,
        isReadOnly);
  }

  @Override
  public CharBuffer asReadOnlyBuffer() {
    return of(bb, markValue(), position(), limit(), capacity(), byteOffset, bigEndian, true);
  }

  @Override
  final char getAt(int i) {
    char bits = (char) bb.loadAt(byteOffset + i * 2, 2, bigEndian);
    return bits;
  }

  @Override
  final void putAt(int i, char x) {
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
