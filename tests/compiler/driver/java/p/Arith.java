package p;

// Static methods only, their bodies arithmetic and branches on their
// parameters: the built-in generator compiles every method of it.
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
}
