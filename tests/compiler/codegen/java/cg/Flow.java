package cg;

// Branches of every form, switches, loops, wide and long locals, constants
// of every ldc form and many parameters.
public class Flow {
  static int ifeq(int a) { return a == 0 ? 1 : 2; }
  static int ifne(int a) { return a != 0 ? 1 : 2; }
  static int iflt(int a) { return a < 0 ? 1 : 2; }
  static int ifge(int a) { return a >= 0 ? 1 : 2; }
  static int ifgt(int a) { return a > 0 ? 1 : 2; }
  static int ifle(int a) { return a <= 0 ? 1 : 2; }
  static int icmpeq(int a, int b) { return a == b ? 1 : 2; }
  static int icmpne(int a, int b) { return a != b ? 1 : 2; }
  static int icmplt(int a, int b) { return a < b ? 1 : 2; }
  static int icmpge(int a, int b) { return a >= b ? 1 : 2; }
  static int icmpgt(int a, int b) { return a > b ? 1 : 2; }
  static int icmple(int a, int b) { return a <= b ? 1 : 2; }
  static int nullTests(int a) {
    String s = a > 0 ? "x" : null;
    int r = 0;
    if (s == null) r += 1;
    if (s != null) r += 2;
    return r;
  }
  static int refCompare(int a, int b) {
    String x = a > 0 ? "x" : null;
    String y = b > 0 ? "x" : null;
    int r = 0;
    if (x == y) r += 1;
    if (x != y) r += 2;
    return r;
  }
  static int table(int k) {
    switch (k) {
      case -2: return 20;
      case -1: return 10;
      case 0: return 0;
      case 1: return 11;
      case 3: return 33;
      default: return -1;
    }
  }
  static int single(int k) {
    switch (k) {
      case 5: return 55;
      default: return -5;
    }
  }
  static int lookup(int k) {
    switch (k) {
      case -1000000: return 1;
      case 7: return 2;
      case 1000: return 3;
      case 2147483647: return 4;
      case -2147483648: return 5;
      default: return 0;
    }
  }
  static int emptyLookup(int k) {
    int r = 7;
    switch (k) {
      default: r += k;
    }
    return r;
  }
  static int sum(int n) {
    int s = 0;
    for (int i = 0; i < n; i++) s += i;
    return s;
  }
  static long longSum(int n) {
    long s = 0;
    for (int i = n; i > 0; i -= 3) s += (long) i * i;
    return s;
  }
  static double doubleLoop(int n) {
    double x = 1;
    int i = 0;
    while (i < n) {
      x = x * 1.5 + 0.25;
      i++;
    }
    return x;
  }
  static int countDown(int n) {
    int c = 0;
    do {
      c += n;
      n -= 2;
    } while (n > 0);
    return c;
  }
  static int switchLoop(int n) {
    int acc = 0;
    for (int i = 0; i < n; i++) {
      switch (i % 4) {
        case 0: acc += 1; break;
        case 1: acc *= 3; break;
        case 2: acc -= 2; break;
        default: acc ^= 5;
      }
    }
    return acc;
  }
  static int bigIncrement(int a) {
    a += 1000;
    a -= 70000;
    a += 127;
    a -= 128;
    return a;
  }
  static int nested(int n) {
    int c = 0;
    for (int i = 0; i < n; i++) {
      for (int j = i; j < n; j++) {
        if ((i + j) % 3 == 0) continue;
        if (j > 10) break;
        c += i * j;
      }
    }
    return c;
  }
  static int constants() {
    int a = 100000;
    int b = -32768;
    int c = 32767;
    int d = -129;
    return a + b + c + d + 5 - 1;
  }
  static long longConstants() { return 1234567890123L + 1L - 0L; }
  static float floatConstants() { return 3.25f + 2.0f + 1.0f + 0.0f; }
  static double doubleConstants() { return 6.02e23 + 1.0 + 0.0; }
  static int stringConstant(int a) {
    String s = "text";
    return s != null ? a : -a;
  }
  static int many(int a, int b, int c, int d, int e, int f, double g, double h, double i, double j,
                  double k) {
    return a - 2 * b + 3 * c - 4 * d + 5 * e - 6 * f + (int) (g + 2 * h + 3 * i + 4 * j + 5 * k);
  }
  static double manyMixed(long a, float b, int c, double d, long e, float f, int g, double h) {
    return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + g * 7 + h * 8;
  }
  static long wideLocals(int seed) {
    int v0 = seed, v1 = v0 + 1, v2 = v1 + 1, v3 = v2 + 1, v4 = v3 + 1, v5 = v4 + 1, v6 = v5 + 1;
    int v7 = v6 + 1, v8 = v7 + 1, v9 = v8 + 1, v10 = v9 + 1, v11 = v10 + 1, v12 = v11 + 1;
    long l0 = seed, l1 = l0 * 3, l2 = l1 * 3, l3 = l2 * 3, l4 = l3 * 3, l5 = l4 * 3, l6 = l5 * 3;
    long l7 = l6 * 3, l8 = l7 * 3, l9 = l8 * 3, l10 = l9 * 3, l11 = l10 * 3, l12 = l11 * 3;
    double d0 = seed, d1 = d0 / 2, d2 = d1 / 2, d3 = d2 / 2, d4 = d3 / 2, d5 = d4 / 2;
    long a0 = 1, a1 = 2, a2 = 3, a3 = 4, a4 = 5, a5 = 6, a6 = 7, a7 = 8, a8 = 9, a9 = 10;
    long b0 = 11, b1 = 12, b2 = 13, b3 = 14, b4 = 15, b5 = 16, b6 = 17, b7 = 18, b8 = 19, b9 = 20;
    long c0 = 21, c1 = 22, c2 = 23, c3 = 24, c4 = 25, c5 = 26, c6 = 27, c7 = 28, c8 = 29, c9 = 30;
    long e0 = 31, e1 = 32, e2 = 33, e3 = 34, e4 = 35, e5 = 36, e6 = 37, e7 = 38, e8 = 39, e9 = 40;
    long f0 = 41, f1 = 42, f2 = 43, f3 = 44, f4 = 45, f5 = 46, f6 = 47, f7 = 48, f8 = 49, f9 = 50;
    long g0 = 51, g1 = 52, g2 = 53, g3 = 54, g4 = 55, g5 = 56, g6 = 57, g7 = 58, g8 = 59, g9 = 60;
    long h0 = 61, h1 = 62, h2 = 63, h3 = 64, h4 = 65, h5 = 66, h6 = 67, h7 = 68, h8 = 69, h9 = 70;
    long k0 = 71, k1 = 72, k2 = 73, k3 = 74, k4 = 75, k5 = 76, k6 = 77, k7 = 78, k8 = 79, k9 = 80;
    long m0 = 81, m1 = 82, m2 = 83, m3 = 84, m4 = 85, m5 = 86, m6 = 87, m7 = 88, m8 = 89, m9 = 90;
    long n0 = 91, n1 = 92, n2 = 93, n3 = 94, n4 = 95, n5 = 96, n6 = 97, n7 = 98, n8 = 99, n9 = 100;
    long p0 = 101, p1 = 102, p2 = 103, p3 = 104, p4 = 105, p5 = 106, p6 = 107, p7 = 108;
    int far = seed * 7;
    far += 300;
    long late = far + p7 + n9 + m9 + k9 + h9 + g9 + f9 + e9 + c9 + b9 + a9;
    late += a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + b0 + b1 + b2 + b3 + b4 + b5 + b6 + b7 + b8;
    late += c0 + c1 + c2 + c3 + c4 + c5 + c6 + c7 + c8 + e0 + e1 + e2 + e3 + e4 + e5 + e6 + e7 + e8;
    late += f0 + f1 + f2 + f3 + f4 + f5 + f6 + f7 + f8 + g0 + g1 + g2 + g3 + g4 + g5 + g6 + g7 + g8;
    late += h0 + h1 + h2 + h3 + h4 + h5 + h6 + h7 + h8 + k0 + k1 + k2 + k3 + k4 + k5 + k6 + k7 + k8;
    late += m0 + m1 + m2 + m3 + m4 + m5 + m6 + m7 + m8 + n0 + n1 + n2 + n3 + n4 + n5 + n6 + n7 + n8;
    late += p0 + p1 + p2 + p3 + p4 + p5 + p6;
    return late + v12 + l12 + (long) d5 + v0 + v11 + l0 + l11 + (long) d0;
  }
}
