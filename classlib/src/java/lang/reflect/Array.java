package java.lang.reflect;

/** Creates arrays of a component type known only at run time. */
public final class Array {
  private Array() {}

  public static Object newInstance(Class<?> componentType, int length)
      throws NegativeArraySizeException {
    return newArray(componentType, length);
  }

  public static int getLength(Object array) throws IllegalArgumentException {
    if (array == null) {
      throw new NullPointerException();
    }
    if (!array.getClass().isArray()) {
      throw new IllegalArgumentException("Argument is not an array");
    }
    return array instanceof Object[] ? ((Object[]) array).length : primitiveLength(array);
  }

  private static int primitiveLength(Object a) {
    if (a instanceof int[]) {
      return ((int[]) a).length;
    } else if (a instanceof byte[]) {
      return ((byte[]) a).length;
    } else if (a instanceof char[]) {
      return ((char[]) a).length;
    } else if (a instanceof long[]) {
      return ((long[]) a).length;
    } else if (a instanceof short[]) {
      return ((short[]) a).length;
    } else if (a instanceof boolean[]) {
      return ((boolean[]) a).length;
    } else if (a instanceof float[]) {
      return ((float[]) a).length;
    }
    return ((double[]) a).length;
  }

  private static native Object newArray(Class<?> componentType, int length)
      throws NegativeArraySizeException;
}
