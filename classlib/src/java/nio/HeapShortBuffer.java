package java.nio;

/** The short buffer over a Java array, writable or (as HeapShortBufferR) read-only. */
class HeapShortBuffer extends ShortBuffer {
  HeapShortBuffer(short[] buf, int mark, int pos, int lim, int cap, int off) {
    super(mark, pos, lim, cap, buf, off);
  }

  /** A buffer over buf of the given read-only kind. */
  static HeapShortBuffer of(short[] buf, int mark, int pos, int lim, int cap, int off,
      boolean readOnly) {
    return readOnly ? new HeapShortBufferR(buf, mark, pos, lim, cap, off)
        : new HeapShortBuffer(buf, mark, pos, lim, cap, off);
  }

  @Override
  public ShortBuffer slice() {
    int rem = remaining();
    return of(hb, -1, 0, rem, rem, position() + offset, isReadOnly);
  }

  @Override
  public ShortBuffer duplicate() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, isReadOnly);
  }

  @Override
  public ShortBuffer asReadOnlyBuffer() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, true);
  }

  @Override
  final short getAt(int i) {
    return hb[offset + i];
  }

  @Override
  final void putAt(int i, short x) {
    hb[offset + i] = x;
  }

  @Override
  public ShortBuffer compact() {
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
