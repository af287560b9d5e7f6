package java.lang;

import java.io.Serializable;

/** The common base class of every enumeration type. */
public abstract class Enum<E extends Enum<E>> implements Comparable<E>, Serializable {
  private final String name;
  private final int ordinal;

  protected Enum(String name, int ordinal) {
    this.name = name;
    this.ordinal = ordinal;
  }

  public final String name() {
    return name;
  }

  public final int ordinal() {
    return ordinal;
  }

  @Override
  public String toString() {
    return name;
  }

  @Override
  public final boolean equals(Object other) {
    return this == other;
  }

  @Override
  public final int hashCode() {
    return super.hashCode();
  }

  @Override
  protected final Object clone() throws CloneNotSupportedException {
    throw new CloneNotSupportedException();
  }

  @Override
  public final int compareTo(E o) {
    Enum<?> other = o;
    if (getClass() != other.getClass() && getDeclaringClass() != other.getDeclaringClass()) {
      throw new ClassCastException();
    }
    return ordinal - other.ordinal;
  }

  @SuppressWarnings("unchecked")
  public final Class<E> getDeclaringClass() {
    Class<?> c = getClass();
    Class<?> zuper = c.getSuperclass();
    return (zuper == Enum.class) ? (Class<E>) c : (Class<E>) zuper;
  }

  public static <T extends Enum<T>> T valueOf(Class<T> enumType, String name) {
    if (name == null) {
      throw new NullPointerException("Name is null");
    }
    T[] constants = enumType.getEnumConstantsShared();
    if (constants == null) {
      throw new IllegalArgumentException(enumType.getName() + " is not an enum type");
    }
    for (T constant : constants) {
      if (constant.name().equals(name)) {
        return constant;
      }
    }
    throw new IllegalArgumentException(
        "No enum constant " + enumType.getCanonicalName() + "." + name);
  }

  @Override
  protected final void finalize() {}
}
