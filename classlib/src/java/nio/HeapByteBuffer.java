package java.nio;

/** The byte buffer over a Java array, writable or (as HeapByteBufferR) read-only. */
class HeapByteBuffer extends ByteBuffer {
  HeapByteBuffer(byte[] buf, int mark, int pos, int lim, int cap, int off, boolean readOnly) {
    super(mark, pos, lim, cap, buf, off);
    this.isReadOnly = readOnly;
  }

  /** A buffer over buf of the given read-only kind. */
  static HeapByteBuffer of(byte[] buf, int mark, int pos, int lim, int cap, int off,
      boolean readOnly) {
    return readOnly ? new HeapByteBufferR(buf, mark, pos, lim, cap, off)
        : new HeapByteBuffer(buf, mark, pos, lim, cap, off, false);
  }

  @Override
  public ByteBuffer slice() {
    int pos = position();
    int rem = remaining();
    return of(hb, -1, 0, rem, rem, pos + offset, isReadOnly);
  }

  @Override
  public ByteBuffer duplicate() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, isReadOnly);
  }

  @Override
  public ByteBuffer asReadOnlyBuffer() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, true);
  }

  @Override
  final byte getAt(int i) {
    return hb[offset + i];
  }

  @Override
  final void putAt(int i, byte b) {
    hb[offset + i] = b;
  }

  @Override
  public byte get() {
    return hb[nextGetIndex(1) + offset];
  }

  @Override
  public byte get(int i) {
    return hb[checkIndex(i, 1) + offset];
  }

  @Override
  public ByteBuffer put(byte x) {
    if (isReadOnly) {
      throw new ReadOnlyBufferException();
    }
    hb[nextPutIndex(1) + offset] = x;
    return this;
  }

  @Override
  public ByteBuffer put(int i, byte x) {
    if (isReadOnly) {
      throw new ReadOnlyBufferException();
    }
    hb[checkIndex(i, 1) + offset] = x;
    return this;
  }

  @Override
  public ByteBuffer compact() {
    if (isReadOnly) {
      throw new ReadOnlyBufferException();
    }
    int pos = position();
    int rem = remaining();
    System.arraycopy(hb, pos + offset, hb, offset, rem);
    position(rem);
    limit(capacity());
    discardMark();
    return this;
  }

  @Override
  public boolean isReadOnly() {
    return isReadOnly;
  }
}
