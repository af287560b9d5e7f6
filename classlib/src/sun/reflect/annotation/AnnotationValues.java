package sun.reflect.annotation;

/** How an annotation's toString shows element values: as source would write them. */
final class AnnotationValues {
  private AnnotationValues() {}

  static void appendSource(StringBuilder sb, Object v) {
    Class<?> t = v.getClass();
    if (!t.isArray()) {
      appendScalar(sb, v);
      return;
    }
    sb.append('{');
    int n = java.lang.reflect.Array.getLength(v);
    for (int i = 0; i < n; i++) {
      if (i > 0) {
        sb.append(", ");
      }
      appendScalar(sb, element(v, i));
    }
    sb.append('}');
  }

  /** Stores v (a wrapper for a primitive array) at i. */
  static void set(Object array, int i, Object v) {
    if (array instanceof Object[]) {
      ((Object[]) array)[i] = v;
    } else if (array instanceof byte[]) {
      ((byte[]) array)[i] = (Byte) v;
    } else if (array instanceof char[]) {
      ((char[]) array)[i] = (Character) v;
    } else if (array instanceof double[]) {
      ((double[]) array)[i] = (Double) v;
    } else if (array instanceof float[]) {
      ((float[]) array)[i] = (Float) v;
    } else if (array instanceof int[]) {
      ((int[]) array)[i] = (Integer) v;
    } else if (array instanceof long[]) {
      ((long[]) array)[i] = (Long) v;
    } else if (array instanceof short[]) {
      ((short[]) array)[i] = (Short) v;
    } else {
      ((boolean[]) array)[i] = (Boolean) v;
    }
  }

  private static Object element(Object array, int i) {
    if (array instanceof Object[]) {
      return ((Object[]) array)[i];
    } else if (array instanceof byte[]) {
      return ((byte[]) array)[i];
    } else if (array instanceof char[]) {
      return ((char[]) array)[i];
    } else if (array instanceof double[]) {
      return ((double[]) array)[i];
    } else if (array instanceof float[]) {
      return ((float[]) array)[i];
    } else if (array instanceof int[]) {
      return ((int[]) array)[i];
    } else if (array instanceof long[]) {
      return ((long[]) array)[i];
    } else if (array instanceof short[]) {
      return ((short[]) array)[i];
    }
    return ((boolean[]) array)[i];
  }

  private static void appendScalar(StringBuilder sb, Object v) {
    if (v instanceof Class) {
      Class<?> c = (Class<?>) v;
      int dimensions = 0;
      while (c.isArray()) {
        c = c.getComponentType();
        dimensions++;
      }
      sb.append(c.getName());
      for (int i = 0; i < dimensions; i++) {
        sb.append("[]");
      }
      sb.append(".class");
    } else if (v instanceof String) {
      String s = (String) v;
      sb.append('"');
      for (int i = 0; i < s.length(); i++) {
        quote(sb, s.charAt(i));
      }
      sb.append('"');
    } else if (v instanceof Character) {
      quote(sb.append('\''), (Character) v);
      sb.append('\'');
    } else if (v instanceof Double) {
      double d = (Double) v;
      if (Double.isFinite(d)) {
        sb.append(d);
      } else {
        sb.append(Double.isNaN(d) ? "0.0/0.0" : d < 0 ? "-1.0/0.0" : "1.0/0.0");
      }
    } else if (v instanceof Float) {
      float f = (Float) v;
      if (Float.isFinite(f)) {
        sb.append(f).append('f');
      } else {
        sb.append(Float.isNaN(f) ? "0.0f/0.0f" : f < 0 ? "-1.0f/0.0f" : "1.0f/0.0f");
      }
    } else if (v instanceof Long) {
      sb.append((long) (Long) v).append('L');
    } else if (v instanceof Byte) {
      sb.append("(byte)0x");
      hex(sb, (Byte) v & 0xff, 2);
    } else {
      sb.append(v);
    }
  }

  private static void quote(StringBuilder sb, char c) {
    switch (c) {
      case '\b':
        sb.append("\\b");
        break;
      case '\f':
        sb.append("\\f");
        break;
      case '\n':
        sb.append("\\n");
        break;
      case '\r':
        sb.append("\\r");
        break;
      case '\t':
        sb.append("\\t");
        break;
      case '\'':
        sb.append("\\'");
        break;
      case '"':
        sb.append("\\\"");
        break;
      case '\\':
        sb.append("\\\\");
        break;
      default:
        if (c >= ' ' && c <= '~') {
          sb.append(c);
        } else {
          hex(sb.append("\\u"), c, 4);
        }
    }
  }

  private static void hex(StringBuilder sb, int v, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
      sb.append("0123456789abcdef".charAt((v >> shift) & 0xf));
    }
  }
}
