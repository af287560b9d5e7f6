// The class shapes of the type-check agreement test, and the answers of the
// Java runtime that runs this program: for every pair of types (classes,
// interfaces and primitives, as themselves and as arrays of one and two
// dimensions), whether the first is a subtype of the second, whether an
// instance of the first is an instance of the second, and whether storing it
// into an array of the second type succeeds or raises ArrayStoreException.
package t;

import java.lang.reflect.Array;

interface A {}

interface B extends A {}

interface C {}

interface D {}

interface E extends B, D {}

class P implements B {}

class Q extends P implements D {}

class R extends Q implements C {}

class S implements E {}

class N {}

class K implements java.io.Serializable {}

class L1 {}

class L2 extends L1 {}

class L3 extends L2 {}

class L4 extends L3 {}

class L5 extends L4 {}

class L6 extends L5 implements C {}

class L7 extends L6 {}

class L8 extends L7 implements A {}

public class Shapes {
  static final Class<?>[] BASES = {
    Object.class, Cloneable.class, java.io.Serializable.class, A.class, B.class, C.class,
    D.class, E.class, P.class, Q.class, R.class, S.class, N.class, K.class, L1.class,
    L3.class, L6.class, L7.class, L8.class, int.class, long.class
  };

  static Class<?> arrayOf(Class<?> c, int dims) {
    for (int i = 0; i < dims; i++) c = Array.newInstance(c, 0).getClass();
    return c;
  }

  static Object instance(Class<?> c, int dims) throws Exception {
    if (dims == 0) return c.getDeclaredConstructor().newInstance();
    return Array.newInstance(arrayOf(c, dims - 1), 1);
  }

  public static void main(String[] args) throws Exception {
    StringBuilder out = new StringBuilder();
    for (Class<?> s : BASES) {
      for (int ds = 0; ds <= 2; ds++) {
        if (ds == 0 && (s.isInterface() || s.isPrimitive())) continue;
        Object o = instance(s, ds);
        Class<?> sc = arrayOf(s, ds);
        for (Class<?> t : BASES) {
          for (int dt = 0; dt <= 2; dt++) {
            Class<?> tc = arrayOf(t, dt);
            String store = "-";
            if (!tc.isPrimitive()) {
              Object[] array = (Object[]) Array.newInstance(tc, 1);
              try {
                array[0] = o;
                store = "1";
              } catch (ArrayStoreException e) {
                store = "0";
              }
            }
            out.append(s.getName()).append(' ').append(ds).append(' ').append(t.getName())
                .append(' ').append(dt).append(' ').append(tc.isAssignableFrom(sc) ? 1 : 0)
                .append(' ').append(tc.isInstance(o) ? 1 : 0).append(' ').append(store)
                .append('\n');
          }
        }
      }
    }
    System.out.print(out);
  }
}
