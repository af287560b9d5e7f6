package java.nio;

import sun.misc.Unsafe;

/**
 * The short buffer over the native memory of a direct byte buffer: in the native order, unswapped
 * (DirectShortBufferU, read-only DirectShortBufferRU), or in the other order, each value's bytes
 * reversed (DirectShortBufferS, DirectShortBufferRS). It keeps the byte buffer's memory alive.
 */
abstract class DirectShortBuffer extends ShortBuffer implements sun.nio.ch.DirectBuffer {
  private static final Unsafe UNSAFE = Unsafe.getUnsafe();

  /** What keeps the memory alive: the byte buffer's attachment, or the byte buffer. */
  private final Object att;
  final boolean swapped;

  DirectShortBuffer(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.att = att;
    this.address = address;
    this.swapped = swapped;
    this.isReadOnly = readOnly;
  }

  /** The view over the memory at address of the given order and read-only kind. */
  static DirectShortBuffer of(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    if (readOnly) {
      return swapped ? new DirectShortBufferRS(att, address, mark, pos, lim, cap)
          : new DirectShortBufferRU(att, address, mark, pos, lim, cap);
    }
    return swapped ? new DirectShortBufferS(att, address, mark, pos, lim, cap)
        : new DirectShortBufferU(att, address, mark, pos, lim, cap);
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
  public ShortBuffer slice() {
    int rem = remaining();
    return of(att, address + (long) position() * 2, -1, 0, rem, rem, swapped, isReadOnly);
  }

  @Override
  public ShortBuffer duplicate() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, isReadOnly);
  }

  @Override
  public ShortBuffer asReadOnlyBuffer() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, true);
  }

  @Override
  final short getAt(int i) {
    short bits = UNSAFE.getShort(address + (long) i * 2);
    if (swapped) {
      bits = Short.reverseBytes(bits);
    }
    return bits;
  }

  @Override
  final void putAt(int i, short x) {
    short bits = x;
    UNSAFE.putShort(address + (long) i * 2, swapped ? Short.reverseBytes(bits) : bits);
  }

  @Override
  public ShortBuffer compact() {
    ensureWritable();
    int pos = position();
    int rem = remaining();
    UNSAFE.copyMemory(address + (long) pos * 2, address, (long) rem * 2);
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
