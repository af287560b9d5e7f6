package java.nio;

import sun.misc.Unsafe;

/**
 * The long buffer over the native memory of a direct byte buffer: in the native order, unswapped
 * (DirectLongBufferU, read-only DirectLongBufferRU), or in the other order, each value's bytes
 * reversed (DirectLongBufferS, DirectLongBufferRS). It keeps the byte buffer's memory alive.
 */
abstract class DirectLongBuffer extends LongBuffer implements sun.nio.ch.DirectBuffer {
  private static final Unsafe UNSAFE = Unsafe.getUnsafe();

  /** What keeps the memory alive: the byte buffer's attachment, or the byte buffer. */
  private final Object att;
  final boolean swapped;

  DirectLongBuffer(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.att = att;
    this.address = address;
    this.swapped = swapped;
    this.isReadOnly = readOnly;
  }

  /** The view over the memory at address of the given order and read-only kind. */
  static DirectLongBuffer of(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    if (readOnly) {
      return swapped ? new DirectLongBufferRS(att, address, mark, pos, lim, cap)
          : new DirectLongBufferRU(att, address, mark, pos, lim, cap);
    }
    return swapped ? new DirectLongBufferS(att, address, mark, pos, lim, cap)
        : new DirectLongBufferU(att, address, mark, pos, lim, cap);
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
  public LongBuffer slice() {
    int rem = remaining();
    return of(att, address + (long) position() * 8, -1, 0, rem, rem, swapped, isReadOnly);
  }

  @Override
  public LongBuffer duplicate() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, isReadOnly);
  }

  @Override
  public LongBuffer asReadOnlyBuffer() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, true);
  }

  @Override
  final long getAt(int i) {
    long bits = UNSAFE.getLong(address + (long) i * 8);
    if (swapped) {
      bits = Long.reverseBytes(bits);
    }
    return bits;
  }

  @Override
  final void putAt(int i, long x) {
    long bits = x;
    UNSAFE.putLong(address + (long) i * 8, swapped ? Long.reverseBytes(bits) : bits);
  }

  @Override
  public LongBuffer compact() {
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
