package p;

// Static methods only, their bodies arithmetic, branches, switches and
// handlers that catch everything: the built-in generator compiles every
// method of it.
public interface Arith {
  static int mix(int a, int b) {
    return (a * 31 + b) ^ (a >>> 3);
  }

  static long widen(int a, long b) {
    return a + b * 7L;
  }

  static int clamp(int v, int lo, int hi) {
    if (v < lo) return lo;
    return v > hi ? hi : v;
  }

  static double scale(double x, float y) {
    return x * y + 0.5;
  }

  static int quotient(int a, int b) {
    int r = 0;
    try {
      r = a / b;
    } finally {
      r += 1;
    }
    return r;
  }

  static int pick(int k) {
    switch (k) {
      case 0:
        return 10;
      case 1:
        return 20;
      case 2:
        return 30;
      case 3:
        return 45;
      default:
        return -1;
    }
  }

  static int sparse(int k) {
    switch (k) {
      case -100:
        return 1;
      case 7:
        return 2;
      case 100000:
        return 3;
      default:
        return 0;
    }
  }
}
