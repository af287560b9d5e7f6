package java.nio;

/** The double buffer over a Java array, writable or (as HeapDoubleBufferR) read-only. */
class HeapDoubleBuffer extends DoubleBuffer {
  HeapDoubleBuffer(double[] buf, int mark, int pos, int lim, int cap, int off) {
    super(mark, pos, lim, cap, buf, off);
  }

  /** A buffer over buf of the given read-only kind. */
  static HeapDoubleBuffer of(double[] buf, int mark, int pos, int lim, int cap, int off,
      boolean readOnly) {
    return readOnly ? new HeapDoubleBufferR(buf, mark, pos, lim, cap, off)
        : new HeapDoubleBuffer(buf, mark, pos, lim, cap, off);
  }

  @Override
  public DoubleBuffer slice() {
    int rem = remaining();
    return of(hb, -1, 0, rem, rem, position() + offset, isReadOnly);
  }

  @Override
  public DoubleBuffer duplicate() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, isReadOnly);
  }

  @Override
  public DoubleBuffer asReadOnlyBuffer() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, true);
  }

  @Override
  final double getAt(int i) {
    return hb[offset + i];
  }

  @Override
  final void putAt(int i, double x) {
    hb[offset + i] = x;
  }

  @Override
  public DoubleBuffer compact() {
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
