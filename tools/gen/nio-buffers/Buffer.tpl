package java.nio;
$IMPORTS
/**
 * A buffer of $t values: over a Java array (Heap$TBuffer), over the bytes of a byte buffer in a
 * fixed order (ByteBufferAs$TBuffer, made by ByteBuffer.as$TBuffer), or over the native memory
 * of a direct byte buffer (Direct$TBuffer).
 */
public abstract class $TBuffer extends Buffer implements Comparable<$TBuffer>$IFACES {
  final $t[] hb;
  final int offset;
  boolean isReadOnly;

  $TBuffer(int mark, int pos, int lim, int cap, $t[] hb, int offset) {
    super(mark, pos, lim, cap);
    this.hb = hb;
    this.offset = offset;
  }

  public static $TBuffer allocate(int capacity) {
    if (capacity < 0) {
      throw new IllegalArgumentException("capacity < 0: (" + capacity + " < 0)");
    }
    return new Heap$TBuffer(new $t[capacity], -1, 0, capacity, capacity, 0);
  }

  public static $TBuffer wrap($t[] array, int offset, int length) {
    if ((offset | length | (offset + length) | (array.length - (offset + length))) < 0) {
      throw new IndexOutOfBoundsException();
    }
    return new Heap$TBuffer(array, -1, offset, offset + length, array.length, 0);
  }

  public static $TBuffer wrap($t[] array) {
    return wrap(array, 0, array.length);
  }
$STATICS
  public abstract $TBuffer slice();

  public abstract $TBuffer duplicate();

  public abstract $TBuffer asReadOnlyBuffer();

  public abstract boolean isDirect();

  public abstract ByteOrder order();

  /** The value at absolute index i, which lies below the capacity; no check. */
  abstract $t getAt(int i);

  /** Stores x at absolute index i, which lies below the capacity; no check. */
  abstract void putAt(int i, $t x);

  public $t get() {
    return getAt(nextGetIndex(1));
  }

  public $TBuffer put($t x) {
    ensureWritable();
    putAt(nextPutIndex(1), x);
    return this;
  }

  public $t get(int index) {
    return getAt(checkIndex(index, 1));
  }

  public $TBuffer put(int index, $t x) {
    ensureWritable();
    putAt(checkIndex(index, 1), x);
    return this;
  }

  public $TBuffer compact() {
    ensureWritable();
    int pos = position();
    int rem = remaining();
    for (int k = 0; k < rem; k++) {
      putAt(k, getAt(pos + k));
    }
    position(rem);
    limit(capacity());
    discardMark();
    return this;
  }

  @Override
  public boolean isReadOnly() {
    return isReadOnly;
  }

  final void ensureWritable() {
    if (isReadOnly) {
      throw new ReadOnlyBufferException();
    }
  }

  public $TBuffer get($t[] dst, int offset, int length) {
    checkBounds(offset, length, dst.length);
    int pos = position();
    if (length > limit() - pos) {
      throw new BufferUnderflowException();
    }
    if (hb != null) {
      System.arraycopy(hb, this.offset + pos, dst, offset, length);
    } else {
      for (int k = 0; k < length; k++) {
        dst[offset + k] = getAt(pos + k);
      }
    }
    position(pos + length);
    return this;
  }

  public $TBuffer get($t[] dst) {
    return get(dst, 0, dst.length);
  }

  public $TBuffer put($TBuffer src) {
    if (src == this) {
      throw new IllegalArgumentException("The source buffer is this buffer");
    }
    ensureWritable();
    int n = src.remaining();
    int pos = position();
    if (n > limit() - pos) {
      throw new BufferOverflowException();
    }
    int spos = src.position();
    if (hb != null && src.hb != null) {
      System.arraycopy(src.hb, src.offset + spos, hb, offset + pos, n);
    } else {
      for (int k = 0; k < n; k++) {
        putAt(pos + k, src.getAt(spos + k));
      }
    }
    src.position(spos + n);
    position(pos + n);
    return this;
  }

  public $TBuffer put($t[] src, int offset, int length) {
    ensureWritable();
    checkBounds(offset, length, src.length);
    int pos = position();
    if (length > limit() - pos) {
      throw new BufferOverflowException();
    }
    if (hb != null) {
      System.arraycopy(src, offset, hb, this.offset + pos, length);
    } else {
      for (int k = 0; k < length; k++) {
        putAt(pos + k, src[offset + k]);
      }
    }
    position(pos + length);
    return this;
  }

  public final $TBuffer put($t[] src) {
    return put(src, 0, src.length);
  }

  @Override
  public final boolean hasArray() {
    return hb != null && !isReadOnly;
  }

  @Override
  public final $t[] array() {
    if (hb == null) {
      throw new UnsupportedOperationException();
    }
    if (isReadOnly) {
      throw new ReadOnlyBufferException();
    }
    return hb;
  }

  @Override
  public final int arrayOffset() {
    if (hb == null) {
      throw new UnsupportedOperationException();
    }
    if (isReadOnly) {
      throw new ReadOnlyBufferException();
    }
    return offset;
  }
$TOSTRING
  @Override
  public int hashCode() {
    int h = 1;
    int p = position();
    for (int i = limit() - 1; i >= p; i--) {
      h = 31 * h + (int) getAt(i);
    }
    return h;
  }

  /** Equal elements as the equality of this kind of buffer counts them. */
  private static boolean same($t x, $t y) {
    return $SAME;
  }

  /** The order of two elements as the comparison of this kind of buffer ranks them. */
  private static int compare($t x, $t y) {
    return $COMPARE;
  }

  @Override
  public boolean equals(Object ob) {
    if (this == ob) {
      return true;
    }
    if (!(ob instanceof $TBuffer)) {
      return false;
    }
    $TBuffer that = ($TBuffer) ob;
    if (this.remaining() != that.remaining()) {
      return false;
    }
    int p = this.position();
    for (int i = this.limit() - 1, j = that.limit() - 1; i >= p; i--, j--) {
      if (!same(this.getAt(i), that.getAt(j))) {
        return false;
      }
    }
    return true;
  }

  @Override
  public int compareTo($TBuffer that) {
    int n = this.position() + Math.min(this.remaining(), that.remaining());
    for (int i = this.position(), j = that.position(); i < n; i++, j++) {
      int cmp = compare(this.getAt(i), that.getAt(j));
      if (cmp != 0) {
        return cmp;
      }
    }
    return this.remaining() - that.remaining();
  }
$CHARS}
