package java.util;

/** An enum set of a type with more than 64 constants, in an array of longs. */
final class JumboEnumSet<E extends Enum<E>> extends EnumSet<E> {
  private static final long serialVersionUID = 334349849919042784L;

  private long[] elements;

  JumboEnumSet(Class<E> elementType, Enum<?>[] universe) {
    super(elementType, universe);
    elements = new long[(universe.length + 63) >>> 6];
  }

  @Override
  void addAll() {
    for (int i = 0; i < elements.length; i++) {
      elements[i] = -1L;
    }
    elements[elements.length - 1] >>>= -universe.length;
  }

  @Override
  void addRange(int from, int to) {
    for (int i = from; i <= to; i++) {
      elements[i >>> 6] |= 1L << i;
    }
  }

  @Override
  void complement() {
    for (int i = 0; i < elements.length; i++) {
      elements[i] = ~elements[i];
    }
    elements[elements.length - 1] &= -1L >>> -universe.length;
  }

  /** Walks the set in ordinal order; a removal clears the last one returned. */
  @Override
  public Iterator<E> iterator() {
    return new Iterator<E>() {
      private int next = following(0);
      private int lastReturned = -1;

      private int following(int from) {
        for (int i = from; i < universe.length; i++) {
          if ((elements[i >>> 6] & (1L << i)) != 0) {
            return i;
          }
        }
        return -1;
      }

      @Override
      public boolean hasNext() {
        return next >= 0;
      }

      @Override
      public E next() {
        if (next < 0) {
          throw new NoSuchElementException();
        }
        lastReturned = next;
        next = following(next + 1);
        return constant(lastReturned);
      }

      @Override
      public void remove() {
        if (lastReturned < 0) {
          throw new IllegalStateException();
        }
        elements[lastReturned >>> 6] &= ~(1L << lastReturned);
        lastReturned = -1;
      }
    };
  }

  @Override
  public int size() {
    int n = 0;
    for (long w : elements) {
      n += Long.bitCount(w);
    }
    return n;
  }

  @Override
  public boolean isEmpty() {
    for (long w : elements) {
      if (w != 0) {
        return false;
      }
    }
    return true;
  }

  @Override
  public boolean contains(Object o) {
    int ordinal = ordinalOf(o);
    return ordinal >= 0 && (elements[ordinal >>> 6] & (1L << ordinal)) != 0;
  }

  @Override
  public boolean add(E e) {
    int ordinal = checkedOrdinal(e);
    long before = elements[ordinal >>> 6];
    elements[ordinal >>> 6] |= 1L << ordinal;
    return elements[ordinal >>> 6] != before;
  }

  @Override
  public boolean remove(Object o) {
    int ordinal = ordinalOf(o);
    if (ordinal < 0) {
      return false;
    }
    long before = elements[ordinal >>> 6];
    elements[ordinal >>> 6] &= ~(1L << ordinal);
    return elements[ordinal >>> 6] != before;
  }

  @Override
  public void clear() {
    Arrays.fill(elements, 0);
  }

  @Override
  public boolean equals(Object o) {
    if (o instanceof JumboEnumSet && ((JumboEnumSet<?>) o).elementType == elementType) {
      return Arrays.equals(((JumboEnumSet<?>) o).elements, elements);
    }
    return super.equals(o);
  }

  @Override
  public EnumSet<E> clone() {
    JumboEnumSet<E> result = (JumboEnumSet<E>) super.clone();
    result.elements = elements.clone();
    return result;
  }
}
