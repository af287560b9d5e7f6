package java.nio;

/** The $t buffer over a Java array, writable or (as Heap$TBufferR) read-only. */
class Heap$TBuffer extends $TBuffer {
  Heap$TBuffer($t[] buf, int mark, int pos, int lim, int cap, int off) {
    super(mark, pos, lim, cap, buf, off);
  }

  /** A buffer over buf of the given read-only kind. */
  static Heap$TBuffer of($t[] buf, int mark, int pos, int lim, int cap, int off,
      boolean readOnly) {
    return readOnly ? new Heap$TBufferR(buf, mark, pos, lim, cap, off)
        : new Heap$TBuffer(buf, mark, pos, lim, cap, off);
  }

  @Override
  public $TBuffer slice() {
    int rem = remaining();
    return of(hb, -1, 0, rem, rem, position() + offset, isReadOnly);
  }

  @Override
  public $TBuffer duplicate() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, isReadOnly);
  }

  @Override
  public $TBuffer asReadOnlyBuffer() {
    return of(hb, markValue(), position(), limit(), capacity(), offset, true);
  }

  @Override
  final $t getAt(int i) {
    return hb[offset + i];
  }

  @Override
  final void putAt(int i, $t x) {
    hb[offset + i] = x;
  }

  @Override
  public $TBuffer compact() {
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
$HEAPCHARS}
