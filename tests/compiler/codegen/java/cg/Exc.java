package cg;

// Exceptions raised by the code itself (division by zero, throw null,
// rethrow), caught by type, by supertype, by catch-all; finally on every
// way out; handlers in loops; static synchronized methods on both exits.
public class Exc {
  static int byType(int a, int b) {
    try {
      return a / b;
    } catch (ArithmeticException e) {
      return -1;
    }
  }

  static long bySupertype(long a, long b) {
    try {
      return a % b;
    } catch (RuntimeException e) {
      return -2;
    }
  }

  static int byThrowable(int a, int b) {
    try {
      return a / b;
    } catch (Throwable t) {
      return -3;
    }
  }

  static int notCaught(int a, int b) {
    try {
      return a / b;
    } catch (NullPointerException e) {
      return -4;
    }
  }

  static int throwNull(int a) {
    try {
      if (a > 0) throw null;
      return 1;
    } catch (NullPointerException e) {
      return 2;
    }
  }

  static int throwNullOut(int a) {
    if (a > 0) throw null;
    return a;
  }

  static int rethrown(int a, int b) {
    try {
      return a / b;
    } catch (ArithmeticException e) {
      throw e;
    }
  }

  static int finallyOnBoth(int a, int b) {
    int r = 0;
    try {
      r = a / b;
    } finally {
      r += 100;
    }
    return r;
  }

  static int finallyOverrides(int a, int b) {
    int r = 1;
    try {
      r = a / b;
      return r;
    } catch (ArithmeticException e) {
      r = -r;
      return r;
    } finally {
      r += 1000;
    }
  }

  static int inLoop(int n) {
    int caught = 0;
    for (int i = -n; i <= n; i++) {
      try {
        caught += 100 / i;
      } catch (ArithmeticException e) {
        caught += 1000;
      }
    }
    return caught;
  }

  static int nestedCatch(int a, int b, int c) {
    try {
      try {
        return a / b;
      } catch (ArithmeticException e) {
        return c / b;
      }
    } catch (RuntimeException e) {
      return -7;
    }
  }

  static int afterCatchInLoop(int n) {
    int r = 0;
    for (int i = 0; i < n; i++) {
      try {
        if (i % 3 == 0) throw null;
        r += i;
      } catch (NullPointerException e) {
        r -= 1;
      } finally {
        r *= 2;
      }
    }
    return r;
  }

  static synchronized int locked(int a, int b) {
    return a / b;
  }

  static synchronized long lockedLong(long a) {
    return a * 3;
  }

  static synchronized double lockedDouble(double a) {
    return a / 3;
  }

  static synchronized void lockedVoid(int a) {
    if (a == 0) throw null;
  }

  static synchronized int lockedCatching(int a, int b) {
    try {
      return a / b;
    } catch (ArithmeticException e) {
      return -9;
    }
  }
}
