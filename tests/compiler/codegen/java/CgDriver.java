import java.io.BufferedReader;
import java.io.FileReader;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

// Runs a table of static-method calls ("<method> <args...>" per line) on one
// class and prints each result as the code-generation harness does: the
// value's int or long bits ("throws <class>" for an exception).
public class CgDriver {
  public static void main(String[] args) throws Exception {
    Class<?> c = Class.forName(args[0]);
    try (BufferedReader in = new BufferedReader(new FileReader(args[1]))) {
      String line;
      while ((line = in.readLine()) != null) {
        String[] w = line.trim().split("\\s+");
        if (w[0].isEmpty() || w[0].startsWith("#")) continue;
        Method m = find(c, w[0]);
        Class<?>[] types = m.getParameterTypes();
        Object[] values = new Object[types.length];
        StringBuilder shown = new StringBuilder(w[0]).append('(');
        for (int i = 0; i < types.length; i++) {
          values[i] = parse(types[i], w[i + 1]);
          shown.append(i > 0 ? "," : "").append(w[i + 1]);
        }
        shown.append(')');
        try {
          Object r = m.invoke(null, values);
          System.out.println(shown + " = " + show(m.getReturnType(), r));
        } catch (InvocationTargetException e) {
          System.out.println(shown + " throws " + e.getCause().getClass().getName());
        }
      }
    }
  }

  static Method find(Class<?> c, String name) {
    for (Method m : c.getDeclaredMethods()) {
      if (m.getName().equals(name) && Modifier.isStatic(m.getModifiers())) {
        m.setAccessible(true);
        return m;
      }
    }
    throw new IllegalArgumentException("no static method " + name);
  }

  static Object parse(Class<?> t, String s) {
    if (t == int.class) return (int) Long.parseLong(s);
    if (t == long.class) return Long.parseLong(s);
    if (t == float.class) return Float.parseFloat(s);
    if (t == double.class) return Double.parseDouble(s);
    if (t == boolean.class) return Long.parseLong(s) != 0;
    if (t == byte.class) return (byte) Long.parseLong(s);
    if (t == short.class) return (short) Long.parseLong(s);
    if (t == char.class) return (char) Long.parseLong(s);
    throw new IllegalArgumentException("parameter type " + t);
  }

  static String show(Class<?> t, Object r) {
    if (t == void.class) return "void";
    if (t == long.class) return Long.toString((Long) r);
    if (t == float.class) return Integer.toString(Float.floatToIntBits((Float) r));
    if (t == double.class) return Long.toString(Double.doubleToLongBits((Double) r));
    if (t == boolean.class) return (Boolean) r ? "1" : "0";
    if (t == char.class) return Integer.toString((Character) r);
    return Integer.toString(((Number) r).intValue());
  }
}
