package java.util;

/**
 * A set of the constants of one enum type, kept as bits by ordinal: {@link RegularEnumSet} in
 * one long for types of up to 64 constants, {@link JumboEnumSet} in an array of longs beyond.
 * Iteration follows declaration order.
 */
public abstract class EnumSet<E extends Enum<E>> extends AbstractSet<E>
    implements Cloneable, java.io.Serializable {
  private static final long serialVersionUID = 1009687484059888093L;

  final Class<E> elementType;

  final Enum<?>[] universe;

  EnumSet(Class<E> elementType, Enum<?>[] universe) {
    this.elementType = elementType;
    this.universe = universe;
  }

  public static <E extends Enum<E>> EnumSet<E> noneOf(Class<E> elementType) {
    Enum<?>[] universe = elementType.getEnumConstants();
    if (universe == null) {
      throw new ClassCastException(elementType + " not an enum");
    }
    if (universe.length <= 64) {
      return new RegularEnumSet<E>(elementType, universe);
    }
    return new JumboEnumSet<E>(elementType, universe);
  }

  public static <E extends Enum<E>> EnumSet<E> allOf(Class<E> elementType) {
    EnumSet<E> result = noneOf(elementType);
    result.addAll();
    return result;
  }

  public static <E extends Enum<E>> EnumSet<E> copyOf(EnumSet<E> s) {
    return s.clone();
  }

  public static <E extends Enum<E>> EnumSet<E> copyOf(Collection<E> c) {
    if (c instanceof EnumSet) {
      return ((EnumSet<E>) c).clone();
    }
    if (c.isEmpty()) {
      throw new IllegalArgumentException("Collection is empty");
    }
    Iterator<E> i = c.iterator();
    E first = i.next();
    EnumSet<E> result = EnumSet.of(first);
    while (i.hasNext()) {
      result.add(i.next());
    }
    return result;
  }

  public static <E extends Enum<E>> EnumSet<E> complementOf(EnumSet<E> s) {
    EnumSet<E> result = copyOf(s);
    result.complement();
    return result;
  }

  public static <E extends Enum<E>> EnumSet<E> of(E e) {
    EnumSet<E> result = noneOf(e.getDeclaringClass());
    result.add(e);
    return result;
  }

  public static <E extends Enum<E>> EnumSet<E> of(E e1, E e2) {
    EnumSet<E> result = noneOf(e1.getDeclaringClass());
    result.add(e1);
    result.add(e2);
    return result;
  }

  public static <E extends Enum<E>> EnumSet<E> of(E e1, E e2, E e3) {
    EnumSet<E> result = noneOf(e1.getDeclaringClass());
    result.add(e1);
    result.add(e2);
    result.add(e3);
    return result;
  }

  public static <E extends Enum<E>> EnumSet<E> of(E e1, E e2, E e3, E e4) {
    EnumSet<E> result = noneOf(e1.getDeclaringClass());
    result.add(e1);
    result.add(e2);
    result.add(e3);
    result.add(e4);
    return result;
  }

  public static <E extends Enum<E>> EnumSet<E> of(E e1, E e2, E e3, E e4, E e5) {
    EnumSet<E> result = noneOf(e1.getDeclaringClass());
    result.add(e1);
    result.add(e2);
    result.add(e3);
    result.add(e4);
    result.add(e5);
    return result;
  }

  @SafeVarargs
  public static <E extends Enum<E>> EnumSet<E> of(E first, E... rest) {
    EnumSet<E> result = noneOf(first.getDeclaringClass());
    result.add(first);
    for (E e : rest) {
      result.add(e);
    }
    return result;
  }

  public static <E extends Enum<E>> EnumSet<E> range(E from, E to) {
    if (from.compareTo(to) > 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    EnumSet<E> result = noneOf(from.getDeclaringClass());
    result.addRange(from.ordinal(), to.ordinal());
    return result;
  }

  @Override
  @SuppressWarnings("unchecked")
  public EnumSet<E> clone() {
    try {
      return (EnumSet<E>) super.clone();
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
  }

  /** Adds every constant of the type. */
  abstract void addAll();

  /** Adds the constants whose ordinals run from {@code from} to {@code to}, both included. */
  abstract void addRange(int from, int to);

  /** Replaces the set by the constants it lacks. */
  abstract void complement();

  /** The ordinal of an element of this set's type, or -1 for any other object. */
  final int ordinalOf(Object o) {
    if (o == null) {
      return -1;
    }
    Class<?> c = o.getClass();
    if (c != elementType && c.getSuperclass() != elementType) {
      return -1;
    }
    return ((Enum<?>) o).ordinal();
  }

  /** The ordinal of an element to add: refuses null and constants of another type. */
  final int checkedOrdinal(E e) {
    if (e == null) {
      throw new NullPointerException();
    }
    Class<?> c = e.getClass();
    if (c != elementType && c.getSuperclass() != elementType) {
      throw new ClassCastException(c + " != " + elementType);
    }
    return e.ordinal();
  }

  @SuppressWarnings("unchecked")
  final E constant(int ordinal) {
    return (E) universe[ordinal];
  }
}
