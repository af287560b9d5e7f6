package java.math;

/**
 * Greatest common divisors of magnitudes by Lehmer's method: the leading 32 bits of both
 * operands run Euclid's steps in single precision as long as both ends of their intervals
 * agree on the quotient, and the collected cofactors are then applied to the whole numbers at
 * once; only when no step agrees is a full division taken. The last 64 bits finish in longs.
 */
final class Gcd {
  private Gcd() {}

  /** gcd(u, v) for magnitudes not both zero. */
  static int[] of(int[] u, int[] v) {
    while (v.length > 2 || u.length > 2) {
      if (Mag.compare(u, v) < 0) {
        int[] t = u;
        u = v;
        v = t;
      }
      if (v.length == 0) {
        return u;
      }
      int shift = Mag.bitLength(u) - 32;
      long uh = top(u, shift);
      long vh = top(v, shift);
      long a = 1;
      long b = 0;
      long c = 0;
      long d = 1;
      while (vh + c > 0 && vh + d > 0) {
        long q = (uh + a) / (vh + c);
        if (q != (uh + b) / (vh + d)) {
          break;
        }
        long t = a - q * c;
        a = c;
        c = t;
        t = b - q * d;
        b = d;
        d = t;
        t = uh - q * vh;
        uh = vh;
        vh = t;
      }
      if (b == 0) {
        int[] r = Mag.divmod(u, v)[1];
        u = v;
        v = r;
      } else {
        int[] nu = combine(a, u, b, v);
        int[] nv = combine(c, u, d, v);
        u = nu;
        v = nv;
      }
    }
    return Mag.of(gcdLong(toLong(u), toLong(v)));
  }

  /** Bits shift to shift + 31 of a (shift not negative). */
  private static long top(int[] a, int shift) {
    return toLong(Mag.shiftRight(a, shift)) & Mag.W;
  }

  /** x u + y v for cofactors of opposite signs (or one zero) whose result is not negative. */
  private static int[] combine(long x, int[] u, long y, int[] v) {
    int[] p = Mag.mulAdd(u, (int) Math.abs(x), 0);
    int[] q = Mag.mulAdd(v, (int) Math.abs(y), 0);
    if (x >= 0 && y >= 0) {
      return Mag.add(p, q);
    }
    return x >= 0 ? Mag.sub(p, q) : Mag.sub(q, p);
  }

  private static long toLong(int[] a) {
    long lo = a.length > 0 ? a[0] & Mag.W : 0;
    long hi = a.length > 1 ? a[1] & Mag.W : 0;
    return lo | (hi << 32);
  }

  /** gcd of two unsigned 64-bit values, not both zero, by the binary method. */
  private static long gcdLong(long x, long y) {
    if (x == 0) {
      return y;
    }
    if (y == 0) {
      return x;
    }
    int shift = Long.numberOfTrailingZeros(x | y);
    x >>>= Long.numberOfTrailingZeros(x);
    while (y != 0) {
      y >>>= Long.numberOfTrailingZeros(y);
      if (Long.compareUnsigned(x, y) > 0) {
        long t = x;
        x = y;
        y = t;
      }
      y -= x;
    }
    return x << shift;
  }
}
