package java.math;

/**
 * Modular powers for an odd modulus in Montgomery's form: residues are kept times R = 2^(32 n)
 * (n the modulus' words) and each product is reduced word by word without division; the
 * exponent is read four bits at a time.
 */
final class Montgomery {
  private final int[] m;
  private final int n;
  /** -m^-1 modulo 2^32. */
  private final int inv;
  private final long[] t;

  private Montgomery(int[] modulus) {
    m = modulus;
    n = modulus.length;
    // Newton's iteration for the inverse of m[0] modulo 2^32: each step doubles the bits.
    int x = modulus[0];
    for (int i = 0; i < 5; i++) {
      x *= 2 - modulus[0] * x;
    }
    inv = -x;
    t = new long[n + 2];
  }

  /** base^exponent mod modulus, for an odd modulus above one, base below it, exponent > 0. */
  static int[] pow(int[] base, int[] exponent, int[] modulus) {
    return new Montgomery(modulus).power(base, exponent);
  }

  private int[] power(int[] base, int[] exponent) {
    // Into the form: base R mod m; one R mod m for the start.
    int[] b = widen(Mag.divmod(Mag.shiftLeft(base, 32 * n), m)[1]);
    int[] one = widen(Mag.divmod(Mag.shiftLeft(new int[] {1}, 32 * n), m)[1]);
    int[][] table = new int[16][];
    table[0] = one;
    table[1] = b;
    for (int i = 2; i < 16; i++) {
      table[i] = new int[n];
      multiply(table[i - 1], b, table[i]);
    }
    int[] acc = one.clone();
    int[] tmp = new int[n];
    int bits = Mag.bitLength(exponent);
    int top = (bits + 3) / 4 * 4;
    for (int pos = top - 4; pos >= 0; pos -= 4) {
      for (int k = 0; k < 4; k++) {
        multiply(acc, acc, tmp);
        int[] s = acc;
        acc = tmp;
        tmp = s;
      }
      // pos is a multiple of 4: the digit never straddles two words.
      int digit = (int) ((word(exponent, pos >>> 5) >>> (pos & 31)) & 15);
      if (digit != 0) {
        multiply(acc, table[digit], tmp);
        int[] s = acc;
        acc = tmp;
        tmp = s;
      }
    }
    // Out of the form: acc R^-1.
    int[] unit = new int[n];
    unit[0] = 1;
    multiply(acc, unit, tmp);
    return Mag.trim(tmp, n);
  }

  private static long word(int[] a, int i) {
    return i < a.length ? a[i] & Mag.W : 0;
  }

  private int[] widen(int[] a) {
    int[] r = new int[n];
    System.arraycopy(a, 0, r, 0, a.length);
    return r;
  }

  /** out = x y R^-1 mod m, all of n words (out distinct from x and y). */
  private void multiply(int[] x, int[] y, int[] out) {
    long[] t = this.t;
    final long w = Mag.W;
    for (int i = 0; i < n + 2; i++) {
      t[i] = 0;
    }
    for (int i = 0; i < n; i++) {
      long xi = x[i] & w;
      long c = 0;
      for (int j = 0; j < n; j++) {
        long s = t[j] + xi * (y[j] & w) + c;
        t[j] = s & w;
        c = s >>> 32;
      }
      long s = t[n] + c;
      t[n] = s & w;
      t[n + 1] += s >>> 32;
      long q = ((int) t[0] * inv) & w;
      s = t[0] + q * (m[0] & w);
      c = s >>> 32;
      for (int j = 1; j < n; j++) {
        s = t[j] + q * (m[j] & w) + c;
        t[j - 1] = s & w;
        c = s >>> 32;
      }
      s = t[n] + c;
      t[n - 1] = s & w;
      t[n] = t[n + 1] + (s >>> 32);
      t[n + 1] = 0;
    }
    // t < 2m: one subtraction at most.
    boolean subtract = t[n] != 0;
    if (!subtract) {
      subtract = true;
      for (int i = n - 1; i >= 0; i--) {
        long mi = m[i] & w;
        if (t[i] != mi) {
          subtract = t[i] > mi;
          break;
        }
      }
    }
    if (subtract) {
      long borrow = 0;
      for (int i = 0; i < n; i++) {
        long d = t[i] - (m[i] & w) - borrow;
        out[i] = (int) d;
        borrow = (d >> 32) & 1;
      }
    } else {
      for (int i = 0; i < n; i++) {
        out[i] = (int) t[i];
      }
    }
  }
}
