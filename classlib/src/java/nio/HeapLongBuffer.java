package java.nio;

/** The long buffer over a Java array, writable or (as HeapLongBufferR) read-only. */
class HeapLongBuffer extends LongBuffer {
  HeapLongBuffer(long[] buf, int mark, int pos, int lim, int cap, int off) {
    super(mark, pos, lim, cap, buf, off);
  }

  /** A buffer over buf of the given read-only kind. */
  static HeapLongBuffer of(long[] buf, int mark, int pos, int lim, int cap, int off,
      boolean readOnly) {
    return readOnly ? new HeapLongBufferR(buf, mark, pos, lim, cap, off)
        : new HeapLongBuffer(buf, mark, pos, lim, cap, off);
  }

  @Override
  public LongBuffer slice() {
    int rem = remaining();
    return of(hb, -1, 0, rem, rem, position() + offset, isReadOnly);
  }

  @Override
  public LongBuffer duplicate() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, isReadOnly);
  }

  @Override
  public LongBuffer asReadOnlyBuffer() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, true);
  }

  @Override
  final long getAt(int i) {
    return hb[offset + i];
  }

  @Override
  final void putAt(int i, long x) {
    hb[offset + i] = x;
  }

  @Override
  public LongBuffer compact() {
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
