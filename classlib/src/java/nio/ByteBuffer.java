package java.nio;

/**
 * A buffer of bytes over a Java array or (a direct buffer, DirectByteBuffer) native memory,
 * read and written one byte or one multi-byte value at a time in the buffer's byte order
 * (big-endian at first).
 */
public abstract class ByteBuffer extends Buffer implements Comparable<ByteBuffer> {
  final byte[] hb;
  final int offset;
  boolean isReadOnly;
  boolean bigEndian = true;

  ByteBuffer(int mark, int pos, int lim, int cap, byte[] hb, int offset) {
    super(mark, pos, lim, cap);
    this.hb = hb;
    this.offset = offset;
  }

  public static ByteBuffer allocateDirect(int capacity) {
    return new DirectByteBuffer(capacity);
  }

  public static ByteBuffer allocate(int capacity) {
    if (capacity < 0) {
      throw new IllegalArgumentException("capacity < 0: (" + capacity + " < 0)");
    }
    return new HeapByteBuffer(new byte[capacity], -1, 0, capacity, capacity, 0, false);
  }

  public static ByteBuffer wrap(byte[] array, int offset, int length) {
    if ((offset | length | (offset + length) | (array.length - (offset + length))) < 0) {
      throw new IndexOutOfBoundsException();
    }
    return new HeapByteBuffer(array, -1, offset, offset + length, array.length, 0, false);
  }

  public static ByteBuffer wrap(byte[] array) {
    return wrap(array, 0, array.length);
  }

  public abstract ByteBuffer slice();

  public abstract ByteBuffer duplicate();

  public abstract ByteBuffer asReadOnlyBuffer();

  public abstract byte get();

  public abstract ByteBuffer put(byte b);

  public abstract byte get(int index);

  public abstract ByteBuffer put(int index, byte b);

  public abstract ByteBuffer compact();

  public ByteBuffer get(byte[] dst, int offset, int length) {
    checkBounds(offset, length, dst.length);
    if (length > remaining()) {
      throw new BufferUnderflowException();
    }
    for (int i = offset, end = offset + length; i < end; i++) {
      dst[i] = get();
    }
    return this;
  }

  public ByteBuffer get(byte[] dst) {
    return get(dst, 0, dst.length);
  }

  public ByteBuffer put(ByteBuffer src) {
    if (src == this) {
      throw new IllegalArgumentException("The source buffer is this buffer");
    }
    if (isReadOnly()) {
      throw new ReadOnlyBufferException();
    }
    int n = src.remaining();
    if (n > remaining()) {
      throw new BufferOverflowException();
    }
    for (int i = 0; i < n; i++) {
      put(src.get());
    }
    return this;
  }

  public ByteBuffer put(byte[] src, int offset, int length) {
    ensureWritable();
    checkBounds(offset, length, src.length);
    if (length > remaining()) {
      throw new BufferOverflowException();
    }
    for (int i = offset, end = offset + length; i < end; i++) {
      put(src[i]);
    }
    return this;
  }

  public final ByteBuffer put(byte[] src) {
    return put(src, 0, src.length);
  }

  @Override
  public final boolean hasArray() {
    return hb != null && !isReadOnly;
  }

  @Override
  public final byte[] array() {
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
  public boolean isDirect() {
    return false;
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
      h = 31 * h + (int) get(i);
    }
    return h;
  }

  @Override
  public boolean equals(Object ob) {
    if (this == ob) {
      return true;
    }
    if (!(ob instanceof ByteBuffer)) {
      return false;
    }
    ByteBuffer that = (ByteBuffer) ob;
    if (this.remaining() != that.remaining()) {
      return false;
    }
    for (int i = this.limit() - 1, j = that.limit() - 1; i >= this.position(); i--, j--) {
      if (this.get(i) != that.get(j)) {
        return false;
      }
    }
    return true;
  }

  @Override
  public int compareTo(ByteBuffer that) {
    int n = this.position() + Math.min(this.remaining(), that.remaining());
    for (int i = this.position(), j = that.position(); i < n; i++, j++) {
      int cmp = Byte.compare(this.get(i), that.get(j));
      if (cmp != 0) {
        return cmp;
      }
    }
    return this.remaining() - that.remaining();
  }

  public final ByteOrder order() {
    return bigEndian ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN;
  }

  public final ByteBuffer order(ByteOrder bo) {
    bigEndian = bo == ByteOrder.BIG_ENDIAN;
    return this;
  }

  /** The byte at absolute index i, which lies below the capacity; no check. */
  abstract byte getAt(int i);

  /** Stores b at absolute index i, which lies below the capacity; no check. */
  abstract void putAt(int i, byte b);

  /** The n-byte value at absolute index i in the given order; no check. */
  final long loadAt(int i, int n, boolean big) {
    long v = 0;
    for (int k = 0; k < n; k++) {
      v = (v << 8) | (getAt(i + (big ? k : n - 1 - k)) & 0xff);
    }
    return v;
  }

  /** Stores the low n bytes of v at absolute index i in the given order; no check. */
  final void storeAt(int i, int n, long v, boolean big) {
    for (int k = n - 1; k >= 0; k--) {
      putAt(i + (big ? k : n - 1 - k), (byte) v);
      v >>= 8;
    }
  }

  /** The n-byte value at absolute index i in the buffer's order. */
  final long load(int i, int n) {
    return loadAt(i, n, bigEndian);
  }

  final void ensureWritable() {
    if (isReadOnly()) {
      throw new ReadOnlyBufferException();
    }
  }

  /** Stores the low n bytes of v at absolute index i in the buffer's order. */
  final void store(int i, int n, long v) {
    storeAt(i, n, v, bigEndian);
  }

  public char getChar() {
    return (char) load(nextGetIndex(2), 2);
  }

  public ByteBuffer putChar(char value) {
    ensureWritable();
    store(nextPutIndex(2), 2, value);
    return this;
  }

  public char getChar(int index) {
    return (char) load(checkIndex(index, 2), 2);
  }

  public ByteBuffer putChar(int index, char value) {
    ensureWritable();
    store(checkIndex(index, 2), 2, value);
    return this;
  }

  public short getShort() {
    return (short) load(nextGetIndex(2), 2);
  }

  public ByteBuffer putShort(short value) {
    ensureWritable();
    store(nextPutIndex(2), 2, value);
    return this;
  }

  public short getShort(int index) {
    return (short) load(checkIndex(index, 2), 2);
  }

  public ByteBuffer putShort(int index, short value) {
    ensureWritable();
    store(checkIndex(index, 2), 2, value);
    return this;
  }

  public int getInt() {
    return (int) load(nextGetIndex(4), 4);
  }

  public ByteBuffer putInt(int value) {
    ensureWritable();
    store(nextPutIndex(4), 4, value);
    return this;
  }

  public int getInt(int index) {
    return (int) load(checkIndex(index, 4), 4);
  }

  public ByteBuffer putInt(int index, int value) {
    ensureWritable();
    store(checkIndex(index, 4), 4, value);
    return this;
  }

  public long getLong() {
    return load(nextGetIndex(8), 8);
  }

  public ByteBuffer putLong(long value) {
    ensureWritable();
    store(nextPutIndex(8), 8, value);
    return this;
  }

  public long getLong(int index) {
    return load(checkIndex(index, 8), 8);
  }

  public ByteBuffer putLong(int index, long value) {
    ensureWritable();
    store(checkIndex(index, 8), 8, value);
    return this;
  }

  public float getFloat() {
    return Float.intBitsToFloat(getInt());
  }

  public ByteBuffer putFloat(float value) {
    return putInt(Float.floatToRawIntBits(value));
  }

  public float getFloat(int index) {
    return Float.intBitsToFloat(getInt(index));
  }

  public ByteBuffer putFloat(int index, float value) {
    return putInt(index, Float.floatToRawIntBits(value));
  }

  public double getDouble() {
    return Double.longBitsToDouble(getLong());
  }

  public ByteBuffer putDouble(double value) {
    return putLong(Double.doubleToRawLongBits(value));
  }

  public double getDouble(int index) {
    return Double.longBitsToDouble(getLong(index));
  }

  public ByteBuffer putDouble(int index, double value) {
    return putLong(index, Double.doubleToRawLongBits(value));
  }

  public CharBuffer asCharBuffer() {
    int off = position();
    int cap = remaining() / 2;
    if (isDirect()) {
      DirectByteBuffer db = (DirectByteBuffer) this;
      Object keeper = db.attachment() != null ? db.attachment() : db;
      return DirectCharBuffer.of(keeper, db.address() + off, -1, 0, cap, cap,
          bigEndian != (ByteOrder.nativeOrder() == ByteOrder.BIG_ENDIAN), isReadOnly());
    }
    return ByteBufferAsCharBuffer.of(this, -1, 0, cap, cap, off, bigEndian, isReadOnly());
  }

  public ShortBuffer asShortBuffer() {
    int off = position();
    int cap = remaining() / 2;
    if (isDirect()) {
      DirectByteBuffer db = (DirectByteBuffer) this;
      Object keeper = db.attachment() != null ? db.attachment() : db;
      return DirectShortBuffer.of(keeper, db.address() + off, -1, 0, cap, cap,
          bigEndian != (ByteOrder.nativeOrder() == ByteOrder.BIG_ENDIAN), isReadOnly());
    }
    return ByteBufferAsShortBuffer.of(this, -1, 0, cap, cap, off, bigEndian, isReadOnly());
  }

  public IntBuffer asIntBuffer() {
    int off = position();
    int cap = remaining() / 4;
    if (isDirect()) {
      DirectByteBuffer db = (DirectByteBuffer) this;
      Object keeper = db.attachment() != null ? db.attachment() : db;
      return DirectIntBuffer.of(keeper, db.address() + off, -1, 0, cap, cap,
          bigEndian != (ByteOrder.nativeOrder() == ByteOrder.BIG_ENDIAN), isReadOnly());
    }
    return ByteBufferAsIntBuffer.of(this, -1, 0, cap, cap, off, bigEndian, isReadOnly());
  }

  public LongBuffer asLongBuffer() {
    int off = position();
    int cap = remaining() / 8;
    if (isDirect()) {
      DirectByteBuffer db = (DirectByteBuffer) this;
      Object keeper = db.attachment() != null ? db.attachment() : db;
      return DirectLongBuffer.of(keeper, db.address() + off, -1, 0, cap, cap,
          bigEndian != (ByteOrder.nativeOrder() == ByteOrder.BIG_ENDIAN), isReadOnly());
    }
    return ByteBufferAsLongBuffer.of(this, -1, 0, cap, cap, off, bigEndian, isReadOnly());
  }

  public FloatBuffer asFloatBuffer() {
    int off = position();
    int cap = remaining() / 4;
    if (isDirect()) {
      DirectByteBuffer db = (DirectByteBuffer) this;
      Object keeper = db.attachment() != null ? db.attachment() : db;
      return DirectFloatBuffer.of(keeper, db.address() + off, -1, 0, cap, cap,
          bigEndian != (ByteOrder.nativeOrder() == ByteOrder.BIG_ENDIAN), isReadOnly());
    }
    return ByteBufferAsFloatBuffer.of(this, -1, 0, cap, cap, off, bigEndian, isReadOnly());
  }

  public DoubleBuffer asDoubleBuffer() {
    int off = position();
    int cap = remaining() / 8;
    if (isDirect()) {
      DirectByteBuffer db = (DirectByteBuffer) this;
      Object keeper = db.attachment() != null ? db.attachment() : db;
      return DirectDoubleBuffer.of(keeper, db.address() + off, -1, 0, cap, cap,
          bigEndian != (ByteOrder.nativeOrder() == ByteOrder.BIG_ENDIAN), isReadOnly());
    }
    return ByteBufferAsDoubleBuffer.of(this, -1, 0, cap, cap, off, bigEndian, isReadOnly());
  }
}
