package java.lang.invoke;

/**
 * The conversions {@link MethodHandle#asType} applies to boxed values: reference casts, boxing,
 * unboxing and primitive widening, and void results made null or zero.
 */
final class Conversions {
  private Conversions() {}

  private static final Class<?>[] PRIMITIVES = {
    boolean.class, byte.class, char.class, short.class, int.class, long.class, float.class,
    double.class
  };
  private static final Class<?>[] WRAPPERS = {
    Boolean.class, Byte.class, Character.class, Short.class, Integer.class, Long.class,
    Float.class, Double.class
  };

  static Class<?> wrapper(Class<?> p) {
    for (int i = 0; i < PRIMITIVES.length; i++) {
      if (PRIMITIVES[i] == p) {
        return WRAPPERS[i];
      }
    }
    return p == void.class ? Void.class : p;
  }

  /** The primitive of a wrapper class, or null. */
  static Class<?> primitiveOf(Class<?> w) {
    for (int i = 0; i < WRAPPERS.length; i++) {
      if (WRAPPERS[i] == w) {
        return PRIMITIVES[i];
      }
    }
    return null;
  }

  // The widening order: a primitive widens to the ones it precedes here, char and short not to
  // each other, boolean to none.
  private static int rank(Class<?> p) {
    if (p == byte.class) return 0;
    if (p == short.class || p == char.class) return 1;
    if (p == int.class) return 2;
    if (p == long.class) return 3;
    if (p == float.class) return 4;
    if (p == double.class) return 5;
    return -1;
  }

  static boolean widens(Class<?> from, Class<?> to) {
    if (from == to) {
      return true;
    }
    int f = rank(from);
    int t = rank(to);
    if (f < 0 || t <= f || to == char.class) {
      return false;
    }
    return !(from == char.class && to == short.class);
  }

  /** Whether a value of {@code src} may be passed where {@code dst} is taken. */
  static boolean canConvert(Class<?> src, Class<?> dst) {
    if (src == dst || dst == void.class) {
      return true;
    }
    if (src == void.class) {
      return true;
    }
    if (src.isPrimitive() && dst.isPrimitive()) {
      return widens(src, dst);
    }
    if (src.isPrimitive()) {
      return dst.isAssignableFrom(wrapper(src));
    }
    if (dst.isPrimitive()) {
      Class<?> p = primitiveOf(src);
      if (p != null) {
        return widens(p, dst);
      }
      return src.isAssignableFrom(wrapper(dst));
    }
    return true;
  }

  /** Whether a handle of type {@code from} may be adapted to type {@code to}. */
  static boolean canConvert(MethodType from, MethodType to) {
    int n = from.parameterCount();
    if (n != to.parameterCount()) {
      return false;
    }
    for (int i = 0; i < n; i++) {
      if (!canConvert(to.parameterType(i), from.parameterType(i))) {
        return false;
      }
    }
    return canConvert(from.returnType(), to.returnType());
  }

  /** The zero of a type: null for a reference, zero for a primitive, null for void. */
  static Object zero(Class<?> t) {
    if (t == boolean.class) return Boolean.FALSE;
    if (t == char.class) return Character.valueOf((char) 0);
    if (t == byte.class) return Byte.valueOf((byte) 0);
    if (t == short.class) return Short.valueOf((short) 0);
    if (t == int.class) return Integer.valueOf(0);
    if (t == long.class) return Long.valueOf(0L);
    if (t == float.class) return Float.valueOf(0f);
    if (t == double.class) return Double.valueOf(0d);
    return null;
  }

  /** The boxed primitive value {@code v} of {@code from} widened to {@code to}. */
  static Object widen(Object v, Class<?> from, Class<?> to) {
    if (from == to) {
      return v;
    }
    long l;
    double d;
    if (from == char.class) {
      l = ((Character) v).charValue();
      d = l;
    } else if (from == float.class || from == double.class) {
      d = ((Number) v).doubleValue();
      l = (long) d;
    } else {
      l = ((Number) v).longValue();
      d = from == long.class ? (double) l : l;
    }
    if (to == short.class) return Short.valueOf((short) l);
    if (to == int.class) return Integer.valueOf((int) l);
    if (to == long.class) return Long.valueOf(l);
    if (to == float.class) {
      return Float.valueOf(from == long.class ? (float) l
          : from == float.class ? ((Float) v).floatValue() : (float) d);
    }
    if (to == double.class) {
      return Double.valueOf(from == long.class ? (double) l
          : from == float.class ? (double) ((Float) v).floatValue() : d);
    }
    throw new ClassCastException(from + " cannot be converted to " + to);
  }

  /** The value of {@code src} converted to {@code dst}, both boxed; see {@link #canConvert}. */
  static Object convert(Object v, Class<?> src, Class<?> dst) {
    if (dst == void.class) {
      return null;
    }
    if (src == void.class) {
      return zero(dst);
    }
    if (src == dst) {
      return v;
    }
    if (src.isPrimitive() && dst.isPrimitive()) {
      return widen(v, src, dst);
    }
    if (src.isPrimitive()) {
      return v;
    }
    if (dst.isPrimitive()) {
      if (v == null) {
        throw new NullPointerException();
      }
      Class<?> p = primitiveOf(v.getClass());
      if (p == null || !widens(p, dst)) {
        throw new ClassCastException("Cannot cast " + v.getClass().getName() + " to "
            + wrapper(dst).getName());
      }
      return widen(v, p, dst);
    }
    return dst.cast(v);
  }

  /** Checks that {@code x} is a value of {@code t}, a primitive's one boxed. */
  static void checkValue(Class<?> t, Object x) {
    if (t.isPrimitive()) {
      Class<?> p = x == null ? null : primitiveOf(x.getClass());
      if (p == null || !widens(p, t)) {
        throw new ClassCastException("class " + wrapper(t).getName()
            + " is not compatible with class " + (x == null ? "null" : x.getClass().getName()));
      }
    } else if (x != null && !t.isInstance(x)) {
      throw new ClassCastException("Cannot cast " + x.getClass().getName() + " to "
          + t.getName());
    }
  }

  /** {@code x} as a value of {@code t}: a primitive's value widened to it. */
  static Object valueOf(Class<?> t, Object x) {
    checkValue(t, x);
    if (t.isPrimitive()) {
      return widen(x, primitiveOf(x.getClass()), t);
    }
    return x;
  }

  // A primitive value (boxed) as a long or a double, boolean as 1 or 0.
  private static long asLong(Object v) {
    if (v instanceof Boolean) return ((Boolean) v).booleanValue() ? 1 : 0;
    if (v instanceof Character) return ((Character) v).charValue();
    return ((Number) v).longValue();
  }

  // The boxed primitive value of its wrapper's type cast to `to` as a Java cast does, boolean
  // read from and written as the low bit.
  private static Object cast(Object v, Class<?> to) {
    boolean floating = v instanceof Float || v instanceof Double;
    double d = floating ? ((Number) v).doubleValue() : 0;
    long l = floating ? 0 : asLong(v);
    if (to == boolean.class) return Boolean.valueOf(((floating ? (long) d : l) & 1) != 0);
    if (to == double.class) return Double.valueOf(floating ? d : (double) l);
    if (to == float.class) {
      return Float.valueOf(v instanceof Float ? ((Float) v).floatValue()
          : floating ? (float) d : (float) l);
    }
    if (to == long.class) return Long.valueOf(floating ? (long) d : l);
    int i = floating ? (int) d : (int) l;
    if (to == int.class) return Integer.valueOf(i);
    if (to == short.class) return Short.valueOf((short) i);
    if (to == char.class) return Character.valueOf((char) i);
    return Byte.valueOf((byte) i);
  }

  /** The value of {@code src} as {@code dst} under {@code explicitCastArguments}' rules. */
  static Object explicitCast(Object v, Class<?> src, Class<?> dst) {
    if (dst == void.class) {
      return null;
    }
    if (src == void.class) {
      return zero(dst);
    }
    if (src == dst) {
      return v;
    }
    if (dst.isPrimitive()) {
      if (v == null) {
        return zero(dst);
      }
      if (!src.isPrimitive() && primitiveOf(v.getClass()) == null) {
        throw new ClassCastException("Cannot cast " + v.getClass().getName() + " to "
            + wrapper(dst).getName());
      }
      return cast(v, dst);
    }
    return dst.cast(v);
  }
}
