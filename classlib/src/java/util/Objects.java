package java.util;

import java.util.function.Supplier;

/** Static helpers for objects that may be null. */
public final class Objects {
  private Objects() {
    throw new AssertionError("No java.util.Objects instances for you!");
  }

  public static boolean equals(Object a, Object b) {
    return (a == b) || (a != null && a.equals(b));
  }

  public static boolean deepEquals(Object a, Object b) {
    if (a == b) {
      return true;
    }
    if (a == null || b == null) {
      return false;
    }
    return Arrays.deepEquals0(a, b);
  }

  public static int hashCode(Object o) {
    return o != null ? o.hashCode() : 0;
  }

  /** 31-based combination of the values' hash codes; 0 for a null array. */
  public static int hash(Object... values) {
    if (values == null) {
      return 0;
    }
    int result = 1;
    for (Object value : values) {
      result = 31 * result + hashCode(value);
    }
    return result;
  }

  public static String toString(Object o) {
    return String.valueOf(o);
  }

  public static String toString(Object o, String nullDefault) {
    return (o != null) ? o.toString() : nullDefault;
  }

  public static <T> int compare(T a, T b, Comparator<? super T> c) {
    return (a == b) ? 0 : c.compare(a, b);
  }

  public static <T> T requireNonNull(T obj) {
    if (obj == null) {
      throw new NullPointerException();
    }
    return obj;
  }

  public static <T> T requireNonNull(T obj, String message) {
    if (obj == null) {
      throw new NullPointerException(message);
    }
    return obj;
  }

  public static <T> T requireNonNull(T obj, Supplier<String> messageSupplier) {
    if (obj == null) {
      throw new NullPointerException(messageSupplier == null ? null : messageSupplier.get());
    }
    return obj;
  }

  public static boolean isNull(Object obj) {
    return obj == null;
  }

  public static boolean nonNull(Object obj) {
    return obj != null;
  }
}
