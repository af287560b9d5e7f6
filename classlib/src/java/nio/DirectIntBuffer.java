package java.nio;

import sun.misc.Unsafe;

/**
 * The int buffer over the native memory of a direct byte buffer: in the native order, unswapped
 * (DirectIntBufferU, read-only DirectIntBufferRU), or in the other order, each value's bytes
 * reversed (DirectIntBufferS, DirectIntBufferRS). It keeps the byte buffer's memory alive.
 */
abstract class DirectIntBuffer extends IntBuffer implements sun.nio.ch.DirectBuffer {
  private static final Unsafe UNSAFE = Unsafe.getUnsafe();

  /** What keeps the memory alive: the byte buffer's attachment, or the byte buffer. */
  private final Object att;
  final boolean swapped;

  DirectIntBuffer(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    super(mark, pos, lim, cap, null, 0);
    this.att = att;
    this.address = address;
    this.swapped = swapped;
    this.isReadOnly = readOnly;
  }

  /** The view over the memory at address of the given order and read-only kind. */
  static DirectIntBuffer of(Object att, long address, int mark, int pos, int lim, int cap,
      boolean swapped, boolean readOnly) {
    if (readOnly) {
      return swapped ? new DirectIntBufferRS(att, address, mark, pos, lim, cap)
          : new DirectIntBufferRU(att, address, mark, pos, lim, cap);
    }
    return swapped ? new DirectIntBufferS(att, address, mark, pos, lim, cap)
        : new DirectIntBufferU(att, address, mark, pos, lim, cap);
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
  public IntBuffer slice() {
    int rem = remaining();
    return of(att, address + (long) position() * 4, -1, 0, rem, rem, swapped, isReadOnly);
  }

  @Override
  public IntBuffer duplicate() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, isReadOnly);
  }

  @Override
  public IntBuffer asReadOnlyBuffer() {
    return of(att, address, markValue(), position(), limit(), capacity(), swapped, true);
  }

  @Override
  final int getAt(int i) {
    int bits = UNSAFE.getInt(address + (long) i * 4);
    if (swapped) {
      bits = Integer.reverseBytes(bits);
    }
    return bits;
  }

  @Override
  final void putAt(int i, int x) {
    int bits = x;
    UNSAFE.putInt(address + (long) i * 4, swapped ? Integer.reverseBytes(bits) : bits);
  }

  @Override
  public IntBuffer compact() {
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
