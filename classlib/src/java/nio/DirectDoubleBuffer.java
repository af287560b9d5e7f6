package java.nio;

import sun.misc.Unsafe;

/**
 * The double buffer over the native memory of a direct byte buffer: in the native order, unswapped
 * (DirectDoubleBufferU, read-only DirectDoubleBufferRU), or in the other order, each value's bytes
 * reversed (DirectDoubleBufferS, DirectDoubleBufferRS). It keeps the byte buffer's memory alive.
 */
abstract class DirectDoubleBuffer extends DoubleBuffer implements sun.nio.ch.DirectBuffer {
  private static final Unsafe UNSAFE = Unsafe.getUnsafe();

  /** What keeps the memory alive: the byte buffer's attachment, or the byte buffer. */
  private final Object att;
  final boolean swapped;

  DirectDoubleBuffer(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.att = att;
    this.address = address;
    this.swapped = swapped;
    this.isReadOnly = readOnly;
  }

  /** The view over the memory at address of the given order and read-only kind. */
  static DirectDoubleBuffer of(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    if (readOnly) {
      return swapped ? new DirectDoubleBufferRS(att, address, mark, pos, lim, cap)
          : new DirectDoubleBufferRU(att, address, mark, pos, lim, cap);
    }
    return swapped ? new DirectDoubleBufferS(att, address, mark, pos, lim, cap)
        : new DirectDoubleBufferU(att, address, mark, pos, lim, cap);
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
  public DoubleBuffer slice() {
    int rem = remaining();
    return of(att, address + (long) position() * 8, -1, 0, rem, rem, swapped, isReadOnly);
  }

  @Override
  public DoubleBuffer duplicate() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, isReadOnly);
  }

  @Override
  public DoubleBuffer asReadOnlyBuffer() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, true);
  }

  @Override
  final double getAt(int i) {
    long bits = UNSAFE.getLong(address + (long) i * 8);
    if (swapped) {
      bits = Long.reverseBytes(bits);
    }
    return Double.longBitsToDouble(bits);
  }

  @Override
  final void putAt(int i, double x) {
    long bits = Double.doubleToRawLongBits(x);
    UNSAFE.putLong(address + (long) i * 8, swapped ? Long.reverseBytes(bits) : bits);
  }

  @Override
  public DoubleBuffer compact() {
    ensureWritable();
    int pos = position();
    int rem = remaining();
    UNSAFE.copyMemory(address + (long) pos * 8, address, (long) rem * 8);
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
