package cg;

// Methods with exception tables of every shape the code generator's catch
// table takes: by type, by supertype, catch-all (finally), nested, several
// handlers over one range, handlers in a loop, and a native method.
public class Handlers {
  static int byType(int a, int b) {
    try {
      return a / b;
    } catch (ArithmeticException e) {
      return -1;
    }
  }

  static int bySupertype(int[] a, int i) {
    try {
      return a[i];
    } catch (RuntimeException e) {
      return -2;
    }
  }

  static int withFinally(int a, int b) {
    int r = 0;
    try {
      r = a / b;
    } finally {
      r += 100;
    }
    return r;
  }

  static int nested(Object o, int b) {
    try {
      try {
        return o.hashCode() / b;
      } catch (ArithmeticException e) {
        return -3;
      }
    } catch (NullPointerException e) {
      return -4;
    }
  }

  static int several(int[] a, int i, int b) {
    try {
      return a[i] / b;
    } catch (ArithmeticException | ArrayIndexOutOfBoundsException e) {
      return -5;
    } catch (NullPointerException e) {
      return -6;
    }
  }

  static int inLoop(int n) {
    int caught = 0;
    for (int i = -n; i <= n; i++) {
      try {
        caught += 10 / i;
      } catch (ArithmeticException e) {
        caught += 1000;
      }
    }
    return caught;
  }

  static synchronized int locked(int a) {
    return a + 1;
  }

  static int blockLocked(Object o, int a) {
    synchronized (o) {
      return a - 1;
    }
  }

  static int plain(int a) {
    return a * 3;
  }

  static native int nativeOne(int a);
}
