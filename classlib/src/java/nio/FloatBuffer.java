package java.nio;
/**
 * A buffer of float values: over a Java array (HeapFloatBuffer), over the bytes of a byte buffer in a
 * fixed order (ByteBufferAsFloatBuffer, made by ByteBuffer.asFloatBuffer), or over the native memory
 * of a direct byte buffer (DirectFloatBuffer).
 */
public abstract class FloatBuffer extends Buffer implements Comparable<FloatBuffer> {
  final float[] hb;
  final int offset;
  boolean isReadOnly;

  FloatBuffer(int mark, int pos, int lim, int cap, float[] hb, int offset) {
    super(mark, pos, lim, cap);
    this.hb = hb;
    this.offset = offset;
  }

  public static FloatBuffer allocate(int capacity) {
    if (capacity < 0) {
      throw new IllegalArgumentException("capacity < 0: (" + capacity + " < 0)");
    }
    return new HeapFloatBuffer(new float[capacity], -1, 0, capacity, capacity, 0);
  }

  public static FloatBuffer wrap(float[] array, int offset, int length) {
    if ((offset | length | (offset + length) | (array.length - (offset + length))) < 0) {
      throw new IndexOutOfBoundsException();
    }
    return new HeapFloatBuffer(array, -1, offset, offset + length, array.length, 0);
  }

  public static FloatBuffer wrap(float[] array) {
    return wrap(array, 0, array.length);
  }
  public abstract FloatBuffer slice();

  public abstract FloatBuffer duplicate();

  public abstract FloatBuffer asReadOnlyBuffer();

  public abstract boolean isDirect();

  public abstract ByteOrder order();

  /** The value at absolute index i, which lies below the capacity; no check. */
  abstract float getAt(int i);

  /** Stores x at absolute index i, which lies below the capacity; no check. */
  abstract void putAt(int i, float x);

  public float get() {
    return getAt(nextGetIndex(1));
  }

  public FloatBuffer put(float x) {
    ensureWritable();
    putAt(nextPutIndex(1), x);
    return this;
  }

  public float get(int index) {
    return getAt(checkIndex(index, 1));
  }

  public FloatBuffer put(int index, float x) {
    ensureWritable();
    putAt(checkIndex(index, 1), x);
    return this;
  }

  public FloatBuffer compact() {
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

  public FloatBuffer get(float[] dst, int offset, int length) {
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

  public FloatBuffer get(float[] dst) {
    return get(dst, 0, dst.length);
  }

  public FloatBuffer put(FloatBuffer src) {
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

  public FloatBuffer put(float[] src, int offset, int length) {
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

  public final FloatBuffer put(float[] src) {
    return put(src, 0, src.length);
  }

  @Override
  public final boolean hasArray() {
    return hb != null && !isReadOnly;
  }

  @Override
  public final float[] array() {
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

  @Override
  public String toString() {
    return getClass().getName() + "[pos=" + position() + " lim=" + limit() + " cap="
        + capacity() + "]";
  }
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
  private static boolean same(float x, float y) {
    return x == y || (Float.isNaN(x) && Float.isNaN(y));
  }

  /** The order of two elements as the comparison of this kind of buffer ranks them. */
  private static int compare(float x, float y) {
    return x < y ? -1 : x > y ? 1 : x == y ? 0 : Float.isNaN(x) ? (Float.isNaN(y) ? 0 : 1) : -1;
  }

  @Override
  public boolean equals(Object ob) {
    if (this == ob) {
      return true;
    }
    if (!(ob instanceof FloatBuffer)) {
      return false;
    }
    FloatBuffer that = (FloatBuffer) ob;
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
  public int compareTo(FloatBuffer that) {
    int n = this.position() + Math.min(this.remaining(), that.remaining());
    for (int i = this.position(), j = that.position(); i < n; i++, j++) {
      int cmp = compare(this.getAt(i), that.getAt(j));
      if (cmp != 0) {
        return cmp;
      }
    }
    return this.remaining() - that.remaining();
  }
}
