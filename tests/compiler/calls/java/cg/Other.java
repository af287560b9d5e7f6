package cg;

// Static fields and methods of another class, which Linked knows only by
// name: it reaches them through its link cache.
public class Other {
  static int count;
  static long big;
  static double real;
  static short half;

  static int twice(int v) {
    return v * 2 + count;
  }

  static int fact(int n) {
    return n <= 1 ? 1 : n * fact(n - 1);
  }

  static long sum3(long a, int b, double c) {
    return a + b + (long) c;
  }
}
