package sun.reflect.annotation;

import java.lang.annotation.Annotation;
import java.lang.annotation.IncompleteAnnotationException;
import java.util.Arrays;

/**
 * The state and the Object methods of an annotation: each annotation type gets a generated
 * subclass (AnnotationClassWriter) that implements the annotation interface, each element method
 * answering member(its index).
 */
public abstract class AnnotationInstance implements Annotation {
  private final AnnotationType type;
  /** By element index; null where the annotation gives no value and there is no default. */
  private final Object[] values;
  /** The elements with values, in the order toString and hashCode take them. */
  private final int[] shown;

  protected AnnotationInstance(AnnotationType type, Object[] values, int[] shown) {
    this.type = type;
    this.values = values;
    this.shown = shown;
  }

  /** The value of element k, arrays as copies. */
  protected final Object member(int k) {
    Object v = values[k];
    if (v == null) {
      throw new IncompleteAnnotationException(type.annotationClass(), type.name(k));
    }
    if (v instanceof MemberProblem) {
      throw ((MemberProblem) v).exception();
    }
    return v.getClass().isArray() ? copy(v) : v;
  }

  @Override
  public Class<? extends Annotation> annotationType() {
    return type.annotationClass();
  }

  @Override
  public boolean equals(Object o) {
    if (o == this) {
      return true;
    }
    if (!type.annotationClass().isInstance(o)) {
      return false;
    }
    AnnotationInstance other =
        o instanceof AnnotationInstance && ((AnnotationInstance) o).type == type
            ? (AnnotationInstance) o : null;
    for (int k = 0; k < type.size(); k++) {
      Object theirs;
      if (other != null) {
        theirs = other.values[k];
      } else {
        try {
          java.lang.reflect.Method m = type.method(k);
          m.setAccessible(true);
          theirs = m.invoke(o);
        } catch (java.lang.reflect.InvocationTargetException e) {
          return false;
        } catch (IllegalAccessException e) {
          throw new AssertionError(e);
        }
      }
      if (!valueEquals(values[k], theirs)) {
        return false;
      }
    }
    return true;
  }

  @Override
  public int hashCode() {
    int h = 0;
    for (int k : shown) {
      h += (127 * type.name(k).hashCode()) ^ valueHash(values[k]);
    }
    return h;
  }

  @Override
  public String toString() {
    StringBuilder sb = new StringBuilder(128).append('@').append(type.annotationClass().getName())
        .append('(');
    boolean lone = shown.length == 1;
    for (int i = 0; i < shown.length; i++) {
      if (i > 0) {
        sb.append(", ");
      }
      String name = type.name(shown[i]);
      if (!lone || !"value".equals(name)) {
        sb.append(name).append('=');
      }
      AnnotationValues.appendSource(sb, values[shown[i]]);
    }
    return sb.append(')').toString();
  }

  private static boolean valueEquals(Object a, Object b) {
    if (a == null || b == null) {
      return a == b;
    }
    Class<?> t = a.getClass();
    if (!t.isArray()) {
      return a.equals(b);
    }
    if (a instanceof Object[] && b instanceof Object[]) {
      return Arrays.equals((Object[]) a, (Object[]) b);
    }
    if (b.getClass() != t) {
      return false;
    }
    if (t == byte[].class) {
      return Arrays.equals((byte[]) a, (byte[]) b);
    } else if (t == char[].class) {
      return Arrays.equals((char[]) a, (char[]) b);
    } else if (t == double[].class) {
      return Arrays.equals((double[]) a, (double[]) b);
    } else if (t == float[].class) {
      return Arrays.equals((float[]) a, (float[]) b);
    } else if (t == int[].class) {
      return Arrays.equals((int[]) a, (int[]) b);
    } else if (t == long[].class) {
      return Arrays.equals((long[]) a, (long[]) b);
    } else if (t == short[].class) {
      return Arrays.equals((short[]) a, (short[]) b);
    }
    return Arrays.equals((boolean[]) a, (boolean[]) b);
  }

  private static int valueHash(Object v) {
    Class<?> t = v.getClass();
    if (!t.isArray()) {
      return v.hashCode();
    }
    if (t == byte[].class) {
      return Arrays.hashCode((byte[]) v);
    } else if (t == char[].class) {
      return Arrays.hashCode((char[]) v);
    } else if (t == double[].class) {
      return Arrays.hashCode((double[]) v);
    } else if (t == float[].class) {
      return Arrays.hashCode((float[]) v);
    } else if (t == int[].class) {
      return Arrays.hashCode((int[]) v);
    } else if (t == long[].class) {
      return Arrays.hashCode((long[]) v);
    } else if (t == short[].class) {
      return Arrays.hashCode((short[]) v);
    } else if (t == boolean[].class) {
      return Arrays.hashCode((boolean[]) v);
    }
    return Arrays.hashCode((Object[]) v);
  }

  private static Object copy(Object array) {
    if (array instanceof Object[]) {
      return ((Object[]) array).clone();
    } else if (array instanceof byte[]) {
      return ((byte[]) array).clone();
    } else if (array instanceof char[]) {
      return ((char[]) array).clone();
    } else if (array instanceof double[]) {
      return ((double[]) array).clone();
    } else if (array instanceof float[]) {
      return ((float[]) array).clone();
    } else if (array instanceof int[]) {
      return ((int[]) array).clone();
    } else if (array instanceof long[]) {
      return ((long[]) array).clone();
    } else if (array instanceof short[]) {
      return ((short[]) array).clone();
    }
    return ((boolean[]) array).clone();
  }

  /** The value of element k as stored (problems included), for the library's own readers. */
  final Object storedValue(int k) {
    return values[k];
  }

  final AnnotationType type() {
    return type;
  }
}
