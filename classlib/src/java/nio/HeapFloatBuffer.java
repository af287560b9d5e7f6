package java.nio;

/** The float buffer over a Java array, writable or (as HeapFloatBufferR) read-only. */
class HeapFloatBuffer extends FloatBuffer {
  HeapFloatBuffer(float[] buf, int mark, int pos, int lim, int cap, int off) {
    super(mark, pos, lim, cap, buf, off);
  }

  /** A buffer over buf of the given read-only kind. */
  static HeapFloatBuffer of(float[] buf, int mark, int pos, int lim, int cap, int off,
      boolean readOnly) {
    return readOnly ? new HeapFloatBufferR(buf, mark, pos, lim, cap, off)
        : new HeapFloatBuffer(buf, mark, pos, lim, cap, off);
  }

  @Override
  public FloatBuffer slice() {
    int rem = remaining();
    return of(hb, -1, 0, rem, rem, position() + offset, isReadOnly);
  }

  @Override
  public FloatBuffer duplicate() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, isReadOnly);
  }

  @Override
  public FloatBuffer asReadOnlyBuffer() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, true);
  }

  @Override
  final float getAt(int i) {
    return hb[offset + i];
  }

  @Override
  final void putAt(int i, float x) {
    hb[offset + i] = x;
  }

  @Override
  public FloatBuffer compact() {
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
