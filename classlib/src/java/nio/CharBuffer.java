package java.nio;

import java.io.IOException;
/**
 * A buffer of char values: over a Java array (HeapCharBuffer), over the bytes of a byte buffer in a
 * fixed order (ByteBufferAsCharBuffer, made by ByteBuffer.asCharBuffer), or over the native memory
 * of a direct byte buffer (DirectCharBuffer).
 */
public abstract class CharBuffer extends Buffer implements Comparable<CharBuffer>, Appendable, CharSequence, Readable {
  final char[] hb;
  final int offset;
  boolean isReadOnly;

  CharBuffer(int mark, int pos, int lim, int cap, char[] hb, int offset) {
    super(mark, pos, lim, cap);
    this.hb = hb;
    this.offset = offset;
  }

  public static CharBuffer allocate(int capacity) {
    if (capacity < 0) {
      throw new IllegalArgumentException("capacity < 0: (" + capacity + " < 0)");
    }
    return new HeapCharBuffer(new char[capacity], -1, 0, capacity, capacity, 0);
  }

  public static CharBuffer wrap(char[] array, int offset, int length) {
    if ((offset | length | (offset + length) | (array.length - (offset + length))) < 0) {
      throw new IndexOutOfBoundsException();
    }
    return new HeapCharBuffer(array, -1, offset, offset + length, array.length, 0);
  }

  public static CharBuffer wrap(char[] array) {
    return wrap(array, 0, array.length);
  }
  public abstract CharBuffer slice();

  public abstract CharBuffer duplicate();

  public abstract CharBuffer asReadOnlyBuffer();

  public abstract boolean isDirect();

  public abstract ByteOrder order();

  /** The value at absolute index i, which lies below the capacity; no check. */
  abstract char getAt(int i);

  /** Stores x at absolute index i, which lies below the capacity; no check. */
  abstract void putAt(int i, char x);

  public char get() {
    return getAt(nextGetIndex(1));
  }

  public CharBuffer put(char x) {
    ensureWritable();
    putAt(nextPutIndex(1), x);
    return this;
  }

  public char get(int index) {
    return getAt(checkIndex(index, 1));
  }

  public CharBuffer put(int index, char x) {
    ensureWritable();
    putAt(checkIndex(index, 1), x);
    return this;
  }

  public CharBuffer compact() {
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

  public CharBuffer get(char[] dst, int offset, int length) {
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

  public CharBuffer get(char[] dst) {
    return get(dst, 0, dst.length);
  }

  public CharBuffer put(CharBuffer src) {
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

  public CharBuffer put(char[] src, int offset, int length) {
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

  public final CharBuffer put(char[] src) {
    return put(src, 0, src.length);
  }

  @Override
  public final boolean hasArray() {
    return hb != null && !isReadOnly;
  }

  @Override
  public final char[] array() {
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
    int pos = position();
    int lim = limit();
    StringBuilder sb = new StringBuilder(Math.max(0, lim - pos));
    for (int i = pos; i < lim; i++) {
      sb.append(getAt(i));
    }
    return sb.toString();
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
  private static boolean same(char x, char y) {
    return x == y;
  }

  /** The order of two elements as the comparison of this kind of buffer ranks them. */
  private static int compare(char x, char y) {
    return Character.compare(x, y);
  }

  @Override
  public boolean equals(Object ob) {
    if (this == ob) {
      return true;
    }
    if (!(ob instanceof CharBuffer)) {
      return false;
    }
    CharBuffer that = (CharBuffer) ob;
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
  public int compareTo(CharBuffer that) {
    int n = this.position() + Math.min(this.remaining(), that.remaining());
    for (int i = this.position(), j = that.position(); i < n; i++, j++) {
      int cmp = compare(this.getAt(i), that.getAt(j));
      if (cmp != 0) {
        return cmp;
      }
    }
    return this.remaining() - that.remaining();
  }

  public static CharBuffer wrap(CharSequence csq, int start, int end) {
    int n = csq.length();
    if (start < 0 || end > n || start > end) {
      throw new IndexOutOfBoundsException();
    }
    return new StringCharBuffer(csq, -1, start, end, n, 0);
  }

  public static CharBuffer wrap(CharSequence csq) {
    return wrap(csq, 0, csq.length());
  }

  public int read(CharBuffer target) throws IOException {
    int rem = remaining();
    if (rem == 0) {
      return -1;
    }
    int n = Math.min(rem, target.remaining());
    if (n == 0) {
      return 0;
    }
    if (target == this) {
      throw new IllegalArgumentException("The source buffer is this buffer");
    }
    target.ensureWritable();
    int pos = position();
    int tpos = target.position();
    for (int k = 0; k < n; k++) {
      target.putAt(tpos + k, getAt(pos + k));
    }
    target.position(tpos + n);
    position(pos + n);
    return n;
  }

  public CharBuffer put(String src, int start, int end) {
    checkBounds(start, end - start, src.length());
    ensureWritable();
    int pos = position();
    int n = end - start;
    if (n > limit() - pos) {
      throw new BufferOverflowException();
    }
    for (int k = 0; k < n; k++) {
      putAt(pos + k, src.charAt(start + k));
    }
    position(pos + n);
    return this;
  }

  public final CharBuffer put(String src) {
    return put(src, 0, src.length());
  }

  @Override
  public final int length() {
    return remaining();
  }

  @Override
  public final char charAt(int index) {
    if (index < 0 || index >= remaining()) {
      throw new IndexOutOfBoundsException();
    }
    return getAt(position() + index);
  }

  @Override
  public CharBuffer subSequence(int start, int end) {
    int pos = position();
    if (start < 0 || end > limit() - pos || start > end) {
      throw new IndexOutOfBoundsException();
    }
    CharBuffer sub = duplicate();
    sub.discardMark();
    sub.limit(pos + end);
    sub.position(pos + start);
    return sub;
  }

  @Override
  public CharBuffer append(CharSequence csq) {
    return put(csq == null ? "null" : csq.toString());
  }

  @Override
  public CharBuffer append(CharSequence csq, int start, int end) {
    CharSequence cs = csq == null ? "null" : csq;
    return put(cs.subSequence(start, end).toString());
  }

  @Override
  public CharBuffer append(char c) {
    return put(c);
  }
}
