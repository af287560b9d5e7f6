package java.nio;

/** The int buffer over a Java array, writable or (as HeapIntBufferR) read-only. */
class HeapIntBuffer extends IntBuffer {
  HeapIntBuffer(int[] buf, int mark, int pos, int lim, int cap, int off) {
    super(mark, pos, lim, cap, buf, off);
  }

  /** A buffer over buf of the given read-only kind. */
  static HeapIntBuffer of(int[] buf, int mark, int pos, int lim, int cap, int off,
      boolean readOnly) {
    return readOnly ? new HeapIntBufferR(buf, mark, pos, lim, cap, off)
        : new HeapIntBuffer(buf, mark, pos, lim, cap, off);
  }

  @Override
  public IntBuffer slice() {
    int rem = remaining();
    return of(hb, -1, 0, rem, rem, position() + offset, isReadOnly);
  }

  @Override
  public IntBuffer duplicate() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, isReadOnly);
  }

  @Override
  public IntBuffer asReadOnlyBuffer() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, true);
  }

  @Override
  final int getAt(int i) {
    return hb[offset + i];
  }

  @Override
  final void putAt(int i, int x) {
    hb[offset + i] = x;
  }

  @Override
  public IntBuffer compact() {
    ensureWritable();
    int pos = position();
    int rem = remaining();
    System.arraycopy(hb, pos + offset, hb, offset, rem);
    position(rem);
    limit(capacity());
    discardMark();
    return this;
  }

  @Override
  public boolean isDirect() {
    return false;
  }

  @Override
  public ByteOrder order() {
    return ByteOrder.nativeOrder();
  }
}
