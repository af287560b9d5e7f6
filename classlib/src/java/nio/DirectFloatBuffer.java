package java.nio;

import sun.misc.Unsafe;

/**
 * The float buffer over the native memory of a direct byte buffer: in the native order, unswapped
 * (DirectFloatBufferU, read-only DirectFloatBufferRU), or in the other order, each value's bytes
 * reversed (DirectFloatBufferS, DirectFloatBufferRS). It keeps the byte buffer's memory alive.
 */
abstract class DirectFloatBuffer extends FloatBuffer implements sun.nio.ch.DirectBuffer {
  private static final Unsafe UNSAFE = Unsafe.getUnsafe();

  /** What keeps the memory alive: the byte buffer's attachment, or the byte buffer. */
  private final Object att;
  final boolean swapped;

  DirectFloatBuffer(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.att = att;
    this.address = address;
    this.swapped = swapped;
    this.isReadOnly = readOnly;
  }

  /** The view over the memory at address of the given order and read-only kind. */
  static DirectFloatBuffer of(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    if (readOnly) {
      return swapped ? new DirectFloatBufferRS(att, address, mark, pos, lim, cap)
          : new DirectFloatBufferRU(att, address, mark, pos, lim, cap);
    }
    return swapped ? new DirectFloatBufferS(att, address, mark, pos, lim, cap)
        : new DirectFloatBufferU(att, address, mark, pos, lim, cap);
  }

  @Override
  public long address() {
    return address;
  }

  @Override
  public Object attachment() {
    return att;
  }

  @Override
  public FloatBuffer slice() {
    int rem = remaining();
    return of(att, address + (long) position() * 4, -1, 0, rem, rem, swapped, isReadOnly);
  }

  @Override
  public FloatBuffer duplicate() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, isReadOnly);
  }

  @Override
  public FloatBuffer asReadOnlyBuffer() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, true);
  }

  @Override
  final float getAt(int i) {
    int bits = UNSAFE.getInt(address + (long) i * 4);
    if (swapped) {
      bits = Integer.reverseBytes(bits);
    }
    return Float.intBitsToFloat(bits);
  }

  @Override
  final void putAt(int i, float x) {
    int bits = Float.floatToRawIntBits(x);
    UNSAFE.putInt(address + (long) i * 4, swapped ? Integer.reverseBytes(bits) : bits);
  }

  @Override
  public FloatBuffer compact() {
    ensureWritable();
    int pos = position();
    int rem = remaining();
    UNSAFE.copyMemory(address + (long) pos * 4, address, (long) rem * 4);
    position(rem);
    limit(capacity());
    discardMark();
    return this;
  }

  @Override
  public boolean isDirect() {
    return true;
  }

  @Override
  public ByteOrder order() {
    ByteOrder nat = ByteOrder.nativeOrder();
    return swapped == (nat == ByteOrder.BIG_ENDIAN) ? ByteOrder.LITTLE_ENDIAN
        : ByteOrder.BIG_ENDIAN;
  }
}
