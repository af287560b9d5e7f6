package java.nio;

/** The char buffer over a Java array, writable or (as HeapCharBufferR) read-only. */
class HeapCharBuffer extends CharBuffer {
  HeapCharBuffer(char[] buf, int mark, int pos, int lim, int cap, int off) {
    super(mark, pos, lim, cap, buf, off);
  }

  /** A buffer over buf of the given read-only kind. */
  static HeapCharBuffer of(char[] buf, int mark, int pos, int lim, int cap, int off,
      boolean readOnly) {
    return readOnly ? new HeapCharBufferR(buf, mark, pos, lim, cap, off)
        : new HeapCharBuffer(buf, mark, pos, lim, cap, off);
  }

  @Override
  public CharBuffer slice() {
    int rem = remaining();
    return of(hb, -1, 0, rem, rem, position() + offset, isReadOnly);
  }

  @Override
  public CharBuffer duplicate() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, isReadOnly);
  }

  @Override
  public CharBuffer asReadOnlyBuffer() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, true);
  }

  @Override
  final char getAt(int i) {
    return hb[offset + i];
  }

  @Override
  final void putAt(int i, char x) {
    hb[offset + i] = x;
  }

  @Override
  public CharBuffer compact() {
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
