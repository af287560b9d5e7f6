package java.util;

/** An enum set of a type with up to 64 constants, in the bits of one long. */
final class RegularEnumSet<E extends Enum<E>> extends EnumSet<E> {
  private static final long serialVersionUID = 3411599620347842686L;

  private long elements;

  RegularEnumSet(Class<E> elementType, Enum<?>[] universe) {
    super(elementType, universe);
  }

  @Override
  void addAll() {
    if (universe.length != 0) {
      elements = -1L >>> -universe.length;
    }
  }

  @Override
  void addRange(int from, int to) {
    elements = (-1L >>> (from - to - 1)) << from;
  }

  @Override
  void complement() {
    if (universe.length != 0) {
      elements = ~elements & (-1L >>> -universe.length);
    }
  }

  /** Walks the bits present when it began; a removal clears the last one returned. */
  @Override
  public Iterator<E> iterator() {
    return new Iterator<E>() {
      private long unseen = elements;
      private long lastReturned;

      @Override
      public boolean hasNext() {
        return unseen != 0;
      }

      @Override
      public E next() {
        if (unseen == 0) {
          throw new NoSuchElementException();
        }
        lastReturned = unseen & -unseen;
        unseen -= lastReturned;
        return constant(Long.numberOfTrailingZeros(lastReturned));
      }

      @Override
      public void remove() {
        if (lastReturned == 0) {
          throw new IllegalStateException();
        }
        elements &= ~lastReturned;
        lastReturned = 0;
      }
    };
  }

  @Override
  public int size() {
    return Long.bitCount(elements);
  }

  @Override
  public boolean isEmpty() {
    return elements == 0;
  }

  @Override
  public boolean contains(Object o) {
    int ordinal = ordinalOf(o);
    return ordinal >= 0 && (elements & (1L << ordinal)) != 0;
  }

  @Override
  public boolean add(E e) {
    long before = elements;
    elements |= 1L << checkedOrdinal(e);
    return elements != before;
  }

  @Override
  public boolean remove(Object o) {
    int ordinal = ordinalOf(o);
    if (ordinal < 0) {
      return false;
    }
    long before = elements;
    elements &= ~(1L << ordinal);
    return elements != before;
  }

  private RegularEnumSet<?> sameType(Collection<?> c) {
    if (c instanceof RegularEnumSet && ((RegularEnumSet<?>) c).elementType == elementType) {
      return (RegularEnumSet<?>) c;
    }
    return null;
  }

  @Override
  public boolean containsAll(Collection<?> c) {
    RegularEnumSet<?> s = sameType(c);
    if (s == null) {
      return super.containsAll(c);
    }
    return (s.elements & ~elements) == 0;
  }

  @Override
  public boolean addAll(Collection<? extends E> c) {
    RegularEnumSet<?> s = sameType(c);
    if (s == null) {
      return super.addAll(c);
    }
    long before = elements;
    elements |= s.elements;
    return elements != before;
  }

  @Override
  public boolean removeAll(Collection<?> c) {
    RegularEnumSet<?> s = sameType(c);
    if (s == null) {
      return super.removeAll(c);
    }
    long before = elements;
    elements &= ~s.elements;
    return elements != before;
  }

  @Override
  public boolean retainAll(Collection<?> c) {
    RegularEnumSet<?> s = sameType(c);
    if (s == null) {
      return super.retainAll(c);
    }
    long before = elements;
    elements &= s.elements;
    return elements != before;
  }

  @Override
  public void clear() {
    elements = 0;
  }

  @Override
  public boolean equals(Object o) {
    if (o instanceof RegularEnumSet && ((RegularEnumSet<?>) o).elementType == elementType) {
      return ((RegularEnumSet<?>) o).elements == elements;
    }
    return super.equals(o);
  }
}
