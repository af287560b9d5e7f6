package java.nio;

import sun.misc.Unsafe;

/**
 * The byte buffer over native memory, writable or (as DirectByteBufferR) read-only. Memory of
 * allocateDirect is zeroed and freed when the last buffer over it (the first and its slices,
 * duplicates and read-only views, which keep its Deallocator) becomes unreachable; memory that
 * native code gave through JNI's NewDirectByteBuffer is never freed here.
 */
class DirectByteBuffer extends MappedByteBuffer implements sun.nio.ch.DirectBuffer {
  private static final Unsafe UNSAFE = Unsafe.getUnsafe();

  /** What keeps the memory alive: a Deallocator, the base buffer, or null for JNI's memory. */
  private final Object att;

  /** Frees the memory of allocateDirect once nothing refers to it. */
  private static final class Deallocator {
    private long address;

    Deallocator(long address) {
      this.address = address;
    }

    @Override
    protected void finalize() {
      long a = address;
      address = 0;
      if (a != 0) {
        UNSAFE.freeMemory(a);
      }
    }
  }

  DirectByteBuffer(int cap) {
    super(-1, 0, cap, cap);
    long base = UNSAFE.allocateMemory(Math.max(1, cap));
    UNSAFE.setMemory(base, Math.max(1, cap), (byte) 0);
    address = base;
    att = new Deallocator(base);
  }

  /** The buffer over cap bytes of native memory at addr (JNI's NewDirectByteBuffer). */
  private DirectByteBuffer(long addr, int cap) {
    super(-1, 0, cap, cap);
    address = addr;
    att = null;
  }

  /** A view of db's memory from byte off on. */
  DirectByteBuffer(DirectByteBuffer db, int mark, int pos, int lim, int cap, int off,
      boolean readOnly) {
    super(mark, pos, lim, cap);
    address = db.address + off;
    Object keeper = db.att;
    att = keeper != null ? keeper : db;
    isReadOnly = readOnly;
    bigEndian = true;
  }

  private static DirectByteBuffer view(DirectByteBuffer db, int mark, int pos, int lim, int cap,
      int off, boolean readOnly) {
    return readOnly ? new DirectByteBufferR(db, mark, pos, lim, cap, off)
        : new DirectByteBuffer(db, mark, pos, lim, cap, off, false);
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
  public ByteBuffer slice() {
    int pos = position();
    int rem = remaining();
    return view(this, -1, 0, rem, rem, pos, isReadOnly);
  }

  @Override
  public ByteBuffer duplicate() {
    return view(this, markValue(), position(), limit(), capacity(), 0, isReadOnly);
  }

  @Override
  public ByteBuffer asReadOnlyBuffer() {
    return view(this, markValue(), position(), limit(), capacity(), 0, true);
  }

  @Override
  final byte getAt(int i) {
    return UNSAFE.getByte(address + i);
  }

  @Override
  final void putAt(int i, byte b) {
    UNSAFE.putByte(address + i, b);
  }

  @Override
  public byte get() {
    return UNSAFE.getByte(address + nextGetIndex(1));
  }

  @Override
  public byte get(int i) {
    return UNSAFE.getByte(address + checkIndex(i, 1));
  }

  @Override
  public ByteBuffer put(byte x) {
    ensureWritable();
    UNSAFE.putByte(address + nextPutIndex(1), x);
    return this;
  }

  @Override
  public ByteBuffer put(int i, byte x) {
    ensureWritable();
    UNSAFE.putByte(address + checkIndex(i, 1), x);
    return this;
  }

  @Override
  public ByteBuffer compact() {
    ensureWritable();
    int pos = position();
    int rem = remaining();
    UNSAFE.copyMemory(address + pos, address, rem);
    position(rem);
    limit(capacity());
    discardMark();
    return this;
  }

  @Override
  public boolean isReadOnly() {
    return isReadOnly;
  }

  @Override
  public boolean isDirect() {
    return true;
  }
}
