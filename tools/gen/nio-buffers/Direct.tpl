package java.nio;

import sun.misc.Unsafe;

/**
 * The $t buffer over the native memory of a direct byte buffer: in the native order, unswapped
 * (Direct$TBufferU, read-only Direct$TBufferRU), or in the other order, each value's bytes
 * reversed (Direct$TBufferS, Direct$TBufferRS). It keeps the byte buffer's memory alive.
 */
abstract class Direct$TBuffer extends $TBuffer implements sun.nio.ch.DirectBuffer {
  private static final Unsafe UNSAFE = Unsafe.getUnsafe();

  /** What keeps the memory alive: the byte buffer's attachment, or the byte buffer. */
  private final Object att;
  final boolean swapped;

  Direct$TBuffer(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.att = att;
    this.address = address;
    this.swapped = swapped;
    this.isReadOnly = readOnly;
  }

  /** The view over the memory at address of the given order and read-only kind. */
  static Direct$TBuffer of(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    if (readOnly) {
      return swapped ? new Direct$TBufferRS(att, address, mark, pos, lim, cap)
          : new Direct$TBufferRU(att, address, mark, pos, lim, cap);
    }
    return swapped ? new Direct$TBufferS(att, address, mark, pos, lim, cap)
        : new Direct$TBufferU(att, address, mark, pos, lim, cap);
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
  public $TBuffer slice() {
    int rem = remaining();
    return of(att, address + (long) position() * $S, -1, 0, rem, rem, swapped, isReadOnly);
  }

  @Override
  public $TBuffer duplicate() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, isReadOnly);
  }

  @Override
  public $TBuffer asReadOnlyBuffer() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, true);
  }

  @Override
  final $t getAt(int i) {
    $b bits = UNSAFE.get$BN(address + (long) i * $S);
    if (swapped) {
      bits = $BBOX.reverseBytes(bits);
    }
    return $FROMBITS;
  }

  @Override
  final void putAt(int i, $t x) {
    $b bits = $TOBITSRAW;
    UNSAFE.put$BN(address + (long) i * $S, swapped ? $BBOX.reverseBytes(bits) : bits);
  }

  @Override
  public $TBuffer compact() {
    ensureWritable();
    int pos = position();
    int rem = remaining();
    UNSAFE.copyMemory(address + (long) pos * $S, address, (long) rem * $S);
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
