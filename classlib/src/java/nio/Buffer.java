package java.nio;

/** A container of primitive values with a capacity, a limit, a position and a mark. */
public abstract class Buffer {
  private int mark = -1;
  private int position = 0;
  private int limit;
  private final int capacity;
  /** The address of element 0 of a direct buffer (0 for heap buffers); read by JNI. */
  long address;

  Buffer(int mark, int pos, int lim, int cap) {
    if (cap < 0) {
      throw new IllegalArgumentException("capacity < 0: (" + cap + " < 0)");
    }
    this.capacity = cap;
    limit(lim);
    position(pos);
    if (mark >= 0) {
      if (mark > pos) {
        throw new IllegalArgumentException("mark > position: (" + mark + " > " + pos + ")");
      }
      this.mark = mark;
    }
  }

  public final int capacity() {
    return capacity;
  }

  public final int position() {
    return position;
  }

  public Buffer position(int newPosition) {
    if (newPosition > limit || newPosition < 0) {
      throw new IllegalArgumentException(newPosition < 0
          ? "newPosition < 0: (" + newPosition + " < 0)"
          : "newPosition > limit: (" + newPosition + " > " + limit + ")");
    }
    if (mark > newPosition) {
      mark = -1;
    }
    position = newPosition;
    return this;
  }

  public final int limit() {
    return limit;
  }

  public Buffer limit(int newLimit) {
    if (newLimit > capacity || newLimit < 0) {
      throw new IllegalArgumentException(newLimit < 0
          ? "newLimit < 0: (" + newLimit + " < 0)"
          : "newLimit > capacity: (" + newLimit + " > " + capacity + ")");
    }
    limit = newLimit;
    if (position > newLimit) {
      position = newLimit;
    }
    if (mark > newLimit) {
      mark = -1;
    }
    return this;
  }

  public Buffer mark() {
    mark = position;
    return this;
  }

  public Buffer reset() {
    int m = mark;
    if (m < 0) {
      throw new InvalidMarkException();
    }
    position = m;
    return this;
  }

  public Buffer clear() {
    position = 0;
    limit = capacity;
    mark = -1;
    return this;
  }

  public Buffer flip() {
    limit = position;
    position = 0;
    mark = -1;
    return this;
  }

  public Buffer rewind() {
    position = 0;
    mark = -1;
    return this;
  }

  public final int remaining() {
    int rem = limit - position;
    return rem > 0 ? rem : 0;
  }

  public final boolean hasRemaining() {
    return position < limit;
  }

  public abstract boolean isReadOnly();

  public abstract boolean hasArray();

  public abstract Object array();

  public abstract int arrayOffset();

  public abstract boolean isDirect();

  final int markValue() {
    return mark;
  }

  final void discardMark() {
    mark = -1;
  }

  /** The position, advanced by n; BufferUnderflowException when fewer remain. */
  final int nextGetIndex(int n) {
    int p = position;
    if (limit - p < n) {
      throw new BufferUnderflowException();
    }
    position = p + n;
    return p;
  }

  /** The position, advanced by n; BufferOverflowException when fewer remain. */
  final int nextPutIndex(int n) {
    int p = position;
    if (limit - p < n) {
      throw new BufferOverflowException();
    }
    position = p + n;
    return p;
  }

  /** i itself when i..i+n-1 lie below the limit. */
  final int checkIndex(int i, int n) {
    if (i < 0 || n > limit - i) {
      throw new IndexOutOfBoundsException();
    }
    return i;
  }

  /** The range [off, off + len) must lie in an array of size elements. */
  static void checkBounds(int off, int len, int size) {
    if ((off | len | (off + len) | (size - (off + len))) < 0) {
      throw new IndexOutOfBoundsException("Range [" + off + ", " + off + " + " + len
          + ") out of bounds for length " + size);
    }
  }
}
