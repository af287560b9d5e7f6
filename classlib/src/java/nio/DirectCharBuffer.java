package java.nio;

import sun.misc.Unsafe;

/**
 * The char buffer over the native memory of a direct byte buffer: in the native order, unswapped
 * (DirectCharBufferU, read-only DirectCharBufferRU), or in the other order, each value's bytes
 * reversed (DirectCharBufferS, DirectCharBufferRS). It keeps the byte buffer's memory alive.
 */
abstract class DirectCharBuffer extends CharBuffer implements sun.nio.ch.DirectBuffer {
  private static final Unsafe UNSAFE = Unsafe.getUnsafe();

  /** What keeps the memory alive: the byte buffer's attachment, or the byte buffer. */
  private final Object att;
  final boolean swapped;

  DirectCharBuffer(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.att = att;
    this.address = address;
    this.swapped = swapped;
    this.isReadOnly = readOnly;
  }

  /** The view over the memory at address of the given order and read-only kind. */
  static DirectCharBuffer of(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    if (readOnly) {
      return swapped ? new DirectCharBufferRS(att, address, mark, pos, lim, cap)
          : new DirectCharBufferRU(att, address, mark, pos, lim, cap);
    }
    return swapped ? new DirectCharBufferS(att, address, mark, pos, lim, cap)
        : new DirectCharBufferU(att, address, mark, pos, lim, cap);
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
  public CharBuffer slice() {
    int rem = remaining();
    return of(att, address + (long) position() * 2, -1, 0, rem, rem, swapped, isReadOnly);
  }

  @Override
  public CharBuffer duplicate() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, isReadOnly);
  }

  @Override
  public CharBuffer asReadOnlyBuffer() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, true);
  }

  @Override
  final char getAt(int i) {
    char bits = UNSAFE.getChar(address + (long) i * 2);
    if (swapped) {
      bits = Character.reverseBytes(bits);
    }
    return bits;
  }

  @Override
  final void putAt(int i, char x) {
    char bits = x;
    UNSAFE.putChar(address + (long) i * 2, swapped ? Character.reverseBytes(bits) : bits);
  }

  @Override
  public CharBuffer compact() {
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
