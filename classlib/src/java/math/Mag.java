package java.math;

/**
 * Natural-number arithmetic on magnitudes: arrays of unsigned 32-bit words, least significant
 * first, with no zero word on top (zero is the empty array). Every operation answers a fresh or
 * shared trimmed array and never changes its operands.
 */
final class Mag {
  static final long W = 0xffffffffL;
  static final int[] ZERO = new int[0];

  /** Above this many words in both operands, multiplication splits in three products. */
  static final int KARATSUBA_WORDS = 48;

  /** Above this many words in both operands, multiplication splits in five points. */
  static final int TOOM3_WORDS = 240;

  /** Above this many words in the divisor, division recurses on halves. */
  static final int RECURSIVE_DIVISION_WORDS = 80;

  private Mag() {}

  static int[] trim(int[] a, int len) {
    while (len > 0 && a[len - 1] == 0) {
      len--;
    }
    if (len == a.length) {
      return a;
    }
    int[] r = new int[len];
    System.arraycopy(a, 0, r, 0, len);
    return r;
  }

  static int[] of(long v) {
    if (v == 0) {
      return ZERO;
    }
    int hi = (int) (v >>> 32);
    return hi == 0 ? new int[] {(int) v} : new int[] {(int) v, hi};
  }

  static int compare(int[] a, int[] b) {
    if (a.length != b.length) {
      return a.length < b.length ? -1 : 1;
    }
    for (int i = a.length - 1; i >= 0; i--) {
      if (a[i] != b[i]) {
        return (a[i] & W) < (b[i] & W) ? -1 : 1;
      }
    }
    return 0;
  }

  static int bitLength(int[] a) {
    int n = a.length;
    return n == 0 ? 0 : 32 * n - Integer.numberOfLeadingZeros(a[n - 1]);
  }

  static int[] add(int[] a, int[] b) {
    if (a.length < b.length) {
      int[] t = a;
      a = b;
      b = t;
    }
    int[] r = new int[a.length];
    long carry = 0;
    int i = 0;
    for (; i < b.length; i++) {
      carry += (a[i] & W) + (b[i] & W);
      r[i] = (int) carry;
      carry >>>= 32;
    }
    for (; i < a.length; i++) {
      carry += a[i] & W;
      r[i] = (int) carry;
      carry >>>= 32;
    }
    return carry == 0 ? r : grow(r, (int) carry);
  }

  /** r with one more word on top. */
  private static int[] grow(int[] r, int top) {
    int[] g = new int[r.length + 1];
    System.arraycopy(r, 0, g, 0, r.length);
    g[r.length] = top;
    return g;
  }

  /** a - b for a >= b. */
  static int[] sub(int[] a, int[] b) {
    int[] r = new int[a.length];
    long borrow = 0;
    int i = 0;
    for (; i < b.length; i++) {
      long d = (a[i] & W) - (b[i] & W) - borrow;
      r[i] = (int) d;
      borrow = (d >> 32) & 1;
    }
    for (; i < a.length; i++) {
      long d = (a[i] & W) - borrow;
      r[i] = (int) d;
      borrow = (d >> 32) & 1;
    }
    return trim(r, r.length);
  }

  /** a * m + c for unsigned words m and c. */
  static int[] mulAdd(int[] a, int m, int c) {
    if (m == 0 || a.length == 0) {
      return of(c & W);
    }
    long mm = m & W;
    int[] r = new int[a.length];
    long carry = c & W;
    for (int i = 0; i < a.length; i++) {
      carry += (a[i] & W) * mm;
      r[i] = (int) carry;
      carry >>>= 32;
    }
    return carry == 0 ? r : grow(r, (int) carry);
  }

  static int[] mul(int[] a, int[] b) {
    if (a.length == 0 || b.length == 0) {
      return ZERO;
    }
    if (a.length < b.length) {
      int[] t = a;
      a = b;
      b = t;
    }
    if (b.length < KARATSUBA_WORDS) {
      return schoolbook(a, b);
    }
    if (a.length > 2 * b.length) {
      return unbalanced(a, b);
    }
    if (b.length >= TOOM3_WORDS) {
      return toom3(a, b);
    }
    return karatsuba(a, b);
  }

  static int[] square(int[] a) {
    return mul(a, a);
  }

  private static int[] schoolbook(int[] a, int[] b) {
    int al = a.length;
    int bl = b.length;
    int[] r = new int[al + bl];
    for (int j = 0; j < bl; j++) {
      long bj = b[j] & W;
      if (bj == 0) {
        continue;
      }
      long carry = 0;
      int k = j;
      for (int i = 0; i < al; i++) {
        long p = (a[i] & W) * bj + (r[k] & W) + carry;
        r[k] = (int) p;
        carry = p >>> 32;
        k++;
      }
      r[k] = (int) carry;
    }
    return trim(r, r.length);
  }

  /** A long a times a short b: b times each b-sized slice of a, summed in place. */
  private static int[] unbalanced(int[] a, int[] b) {
    int n = b.length;
    int[] r = new int[a.length + b.length];
    for (int off = 0; off < a.length; off += n) {
      int[] p = mul(slice(a, off, Math.min(off + n, a.length)), b);
      addInto(r, p, off);
    }
    return trim(r, r.length);
  }

  /** r[off..] += p, the carry running to r's top. */
  private static void addInto(int[] r, int[] p, int off) {
    long carry = 0;
    int i = 0;
    for (; i < p.length; i++) {
      carry += (r[off + i] & W) + (p[i] & W);
      r[off + i] = (int) carry;
      carry >>>= 32;
    }
    for (int k = off + i; carry != 0 && k < r.length; k++) {
      carry += r[k] & W;
      r[k] = (int) carry;
      carry >>>= 32;
    }
  }

  /** Words from..to of a, trimmed. */
  static int[] slice(int[] a, int from, int to) {
    if (from >= a.length) {
      return ZERO;
    }
    to = Math.min(to, a.length);
    int[] r = new int[to - from];
    System.arraycopy(a, from, r, 0, to - from);
    return trim(r, r.length);
  }

  /** Three half-size products: (a1 b1), (a0 b0) and ((a1 + a0)(b1 + b0)). */
  private static int[] karatsuba(int[] a, int[] b) {
    int h = (Math.max(a.length, b.length) + 1) / 2;
    int[] a0 = slice(a, 0, h);
    int[] a1 = slice(a, h, a.length);
    int[] b0 = slice(b, 0, h);
    int[] b1 = slice(b, h, b.length);
    int[] p0 = mul(a0, b0);
    int[] p2 = mul(a1, b1);
    int[] p1 = sub(sub(mul(add(a0, a1), add(b0, b1)), p0), p2);
    int[] r = new int[a.length + b.length + 1];
    addInto(r, p0, 0);
    addInto(r, p1, h);
    addInto(r, p2, 2 * h);
    return trim(r, r.length);
  }

  /**
   * Five pointwise products at 0, 1, -1, -2 and infinity, interpolated back. Signed values of
   * the interpolation are kept as a sign and a magnitude.
   */
  private static int[] toom3(int[] a, int[] b) {
    int k = (Math.max(a.length, b.length) + 2) / 3;
    int[] a0 = slice(a, 0, k);
    int[] a1 = slice(a, k, 2 * k);
    int[] a2 = slice(a, 2 * k, a.length);
    int[] b0 = slice(b, 0, k);
    int[] b1 = slice(b, k, 2 * k);
    int[] b2 = slice(b, 2 * k, b.length);
    // p(1) = a0 + a1 + a2, p(-1) = a0 - a1 + a2, p(-2) = a0 - 2 a1 + 4 a2.
    int[] ap = add(a0, a2);
    int[] bp = add(b0, b2);
    Signed am1 = Signed.sub(ap, a1);
    Signed bm1 = Signed.sub(bp, b1);
    Signed a1p = new Signed(1, add(ap, a1));
    Signed b1p = new Signed(1, add(bp, b1));
    // p(-2) = 2 (p(-1) + a2) - a0
    Signed am2 = am1.plus(new Signed(1, a2)).shl(1).plus(new Signed(-1, a0));
    Signed bm2 = bm1.plus(new Signed(1, b2)).shl(1).plus(new Signed(-1, b0));
    int[] v0 = mul(a0, b0);
    Signed v1 = Signed.mul(a1p, b1p);
    Signed vm1 = Signed.mul(am1, bm1);
    Signed vm2 = Signed.mul(am2, bm2);
    int[] vinf = mul(a2, b2);
    // Interpolation (the sequence of Bodrato): r0 = v0, r4 = vinf,
    // r3 = (vm2 - v1) / 3, r1 = (v1 - vm1) / 2, r2 = vm1 - v0,
    // r3 = (r2 - r3) / 2 + 2 vinf, r2 = r2 + r1 - vinf, r1 = r1 - r3.
    Signed sv0 = new Signed(1, v0);
    Signed svinf = new Signed(1, vinf);
    Signed r3 = vm2.plus(v1.neg()).divExact3();
    Signed r1 = v1.plus(vm1.neg()).half();
    Signed r2 = vm1.plus(sv0.neg());
    r3 = r2.plus(r3.neg()).half().plus(svinf.shl(1));
    r2 = r2.plus(r1).plus(svinf.neg());
    r1 = r1.plus(r3.neg());
    int[] r = new int[a.length + b.length + 2];
    addInto(r, v0, 0);
    addInto(r, r1.nonNegative(), k);
    addInto(r, r2.nonNegative(), 2 * k);
    addInto(r, r3.nonNegative(), 3 * k);
    addInto(r, vinf, 4 * k);
    return trim(r, r.length);
  }

  /** A signed magnitude for the interpolation of the five-point split. */
  private static final class Signed {
    final int sign;
    final int[] mag;

    Signed(int sign, int[] mag) {
      this.sign = mag.length == 0 ? 0 : sign;
      this.mag = mag;
    }

    static Signed sub(int[] x, int[] y) {
      int c = compare(x, y);
      return c >= 0 ? new Signed(1, Mag.sub(x, y)) : new Signed(-1, Mag.sub(y, x));
    }

    Signed plus(Signed y) {
      if (y.sign == 0) {
        return this;
      }
      if (sign == 0) {
        return y;
      }
      if (sign == y.sign) {
        return new Signed(sign, Mag.add(mag, y.mag));
      }
      int c = compare(mag, y.mag);
      if (c == 0) {
        return new Signed(0, ZERO);
      }
      return c > 0
          ? new Signed(sign, Mag.sub(mag, y.mag))
          : new Signed(y.sign, Mag.sub(y.mag, mag));
    }

    Signed neg() {
      return new Signed(-sign, mag);
    }

    Signed shl(int n) {
      return new Signed(sign, shiftLeft(mag, n));
    }

    /** An exact halving (the value is even). */
    Signed half() {
      return new Signed(sign, shiftRight(mag, 1));
    }

    /** An exact division by 3. */
    Signed divExact3() {
      int[] q = new int[mag.length];
      long rem = 0;
      for (int i = mag.length - 1; i >= 0; i--) {
        long cur = (rem << 32) | (mag[i] & W);
        q[i] = (int) (cur / 3);
        rem = cur % 3;
      }
      return new Signed(sign, trim(q, q.length));
    }

    static Signed mul(Signed x, Signed y) {
      return new Signed(x.sign * y.sign, Mag.mul(x.mag, y.mag));
    }

    int[] nonNegative() {
      if (sign < 0) {
        throw new IllegalStateException("negative interpolation term");
      }
      return mag;
    }
  }

  static int[] shiftLeft(int[] a, int n) {
    if (a.length == 0 || n == 0) {
      return a;
    }
    int words = n >>> 5;
    int bits = n & 31;
    if (bits == 0) {
      int[] r = new int[a.length + words];
      System.arraycopy(a, 0, r, words, a.length);
      return r;
    }
    int top = a[a.length - 1] >>> (32 - bits);
    int[] r = new int[a.length + words + (top != 0 ? 1 : 0)];
    int carry = 0;
    for (int i = 0; i < a.length; i++) {
      r[i + words] = (a[i] << bits) | carry;
      carry = a[i] >>> (32 - bits);
    }
    if (top != 0) {
      r[a.length + words] = top;
    }
    return r;
  }

  static int[] shiftRight(int[] a, int n) {
    int words = n >>> 5;
    if (words >= a.length) {
      return ZERO;
    }
    int bits = n & 31;
    int len = a.length - words;
    int[] r = new int[len];
    if (bits == 0) {
      System.arraycopy(a, words, r, 0, len);
    } else {
      for (int i = 0; i < len; i++) {
        int hi = i + words + 1 < a.length ? a[i + words + 1] << (32 - bits) : 0;
        r[i] = (a[i + words] >>> bits) | hi;
      }
    }
    return trim(r, len);
  }

  /** True when a has a one bit below bit n. */
  static boolean lowBitsSet(int[] a, int n) {
    int words = n >>> 5;
    for (int i = 0; i < words && i < a.length; i++) {
      if (a[i] != 0) {
        return true;
      }
    }
    int bits = n & 31;
    return bits != 0 && words < a.length && (a[words] << (32 - bits)) != 0;
  }

  static int lowestSetBit(int[] a) {
    for (int i = 0; i < a.length; i++) {
      if (a[i] != 0) {
        return 32 * i + Integer.numberOfTrailingZeros(a[i]);
      }
    }
    return -1;
  }

  /** The quotient of a by the unsigned word d, the remainder in rem[0]. */
  static int[] divWord(int[] a, int d, long[] rem) {
    long dd = d & W;
    int[] q = new int[a.length];
    long r = 0;
    if (d > 0) {
      // r < d < 2^31: every partial dividend is below 2^63, a signed division.
      for (int i = a.length - 1; i >= 0; i--) {
        long cur = (r << 32) | (a[i] & W);
        long qi = cur / dd;
        q[i] = (int) qi;
        r = cur - qi * dd;
      }
      rem[0] = r;
      return trim(q, q.length);
    }
    for (int i = a.length - 1; i >= 0; i--) {
      long cur = (r << 32) | (a[i] & W);
      long qi = Long.divideUnsigned(cur, dd);
      q[i] = (int) qi;
      r = cur - qi * dd;
    }
    rem[0] = r;
    return trim(q, q.length);
  }

  /** {quotient, remainder} of a by b, b not zero. */
  static int[][] divmod(int[] a, int[] b) {
    if (compare(a, b) < 0) {
      return new int[][] {ZERO, a};
    }
    if (b.length == 1) {
      long[] rem = new long[1];
      int[] q = divWord(a, b[0], rem);
      return new int[][] {q, of(rem[0])};
    }
    if (b.length >= RECURSIVE_DIVISION_WORDS && a.length - b.length >= RECURSIVE_DIVISION_WORDS) {
      return recursiveDivmod(a, b);
    }
    return knuth(a, b);
  }

  /** Long division by normalised word digits, one quotient word per step. */
  private static int[][] knuth(int[] a, int[] b) {
    int s = Integer.numberOfLeadingZeros(b[b.length - 1]);
    int[] v = shiftLeft(b, s);
    int[] u0 = shiftLeft(a, s);
    int n = v.length;
    int[] u = new int[u0.length + 1];
    System.arraycopy(u0, 0, u, 0, u0.length);
    int m = u.length - n - 1;
    int[] q = new int[m + 1];
    long vTop = v[n - 1] & W;
    long vNext = v[n - 2] & W;
    for (int j = m; j >= 0; j--) {
      long num = ((u[j + n] & W) << 32) | (u[j + n - 1] & W);
      long qhat;
      long rhat;
      if ((u[j + n] & W) >= vTop) {
        qhat = W;
        rhat = num - qhat * vTop;
      } else {
        qhat = Long.divideUnsigned(num, vTop);
        rhat = num - qhat * vTop;
      }
      while (rhat <= W
          && Long.compareUnsigned(qhat * vNext, (rhat << 32) | (u[j + n - 2] & W)) > 0) {
        qhat--;
        rhat += vTop;
      }
      // u[j..j+n] -= qhat * v
      long borrow = 0;
      long carry = 0;
      for (int i = 0; i < n; i++) {
        carry += qhat * (v[i] & W);
        long d = (u[i + j] & W) - (carry & W) - borrow;
        u[i + j] = (int) d;
        carry >>>= 32;
        borrow = (d >> 32) & 1;
      }
      long d = (u[j + n] & W) - carry - borrow;
      u[j + n] = (int) d;
      if (d < 0) {
        qhat--;
        long c = 0;
        for (int i = 0; i < n; i++) {
          c += (u[i + j] & W) + (v[i] & W);
          u[i + j] = (int) c;
          c >>>= 32;
        }
        u[j + n] += (int) c;
      }
      q[j] = (int) qhat;
    }
    int[] r = shiftRight(trim(u, n), s);
    return new int[][] {trim(q, q.length), r};
  }

  /**
   * Division for large divisors: the dividend is cut in blocks of the divisor's size and each
   * two-block step is done by a recursive halving, so the work follows multiplication's cost.
   */
  private static int[][] recursiveDivmod(int[] a, int[] b) {
    // Normalise: the divisor's top bit set and its length j 2^k, j below the threshold, so
    // every halving splits evenly.
    int j = b.length;
    int k = 0;
    while (j >= RECURSIVE_DIVISION_WORDS) {
      j = (j + 1) >>> 1;
      k++;
    }
    int shift = 32 * ((j << k) - b.length) + Integer.numberOfLeadingZeros(b[b.length - 1]);
    int[][] qr = blockDivmod(shiftLeft(a, shift), shiftLeft(b, shift));
    qr[1] = shiftRight(qr[1], shift);
    return qr;
  }

  private static int[][] blockDivmod(int[] a, int[] b) {
    int n = b.length;
    int blocks = (a.length + n - 1) / n;
    int[] r = ZERO;
    int[] q = new int[blocks * n + 1];
    for (int i = blocks - 1; i >= 0; i--) {
      int[] cur = add(shiftLeft(r, 32 * n), slice(a, i * n, (i + 1) * n));
      int[][] qr = divTwoByOne(cur, b);
      System.arraycopy(qr[0], 0, q, i * n, qr[0].length);
      r = qr[1];
    }
    return new int[][] {trim(q, q.length), r};
  }

  /** a / b for a < b * 2^(32 n), n the length of b: splits b in halves and recurses twice. */
  private static int[][] divTwoByOne(int[] a, int[] b) {
    int n = b.length;
    if (n < RECURSIVE_DIVISION_WORDS || (n & 1) != 0) {
      return knuth(a, b);
    }
    int h = n / 2;
    int[][] q1 = divThreeByTwo(shiftRight(a, 32 * h), b, h);
    int[] rest = add(shiftLeft(q1[1], 32 * h), slice(a, 0, h));
    int[][] q2 = divThreeByTwo(rest, b, h);
    return new int[][] {add(shiftLeft(q1[0], 32 * h), q2[0]), q2[1]};
  }

  /** a / b for a < b * 2^(32 h), b of 2h words: the quotient from b's top half, then corrected. */
  private static int[][] divThreeByTwo(int[] a, int[] b, int h) {
    if (compare(a, b) < 0) {
      return new int[][] {ZERO, a};
    }
    int[] b1 = slice(b, h, b.length);
    int[] b0 = slice(b, 0, h);
    int[] a12 = shiftRight(a, 32 * h);
    int[] qhat;
    int[] r1;
    if (compare(shiftRight(a, 32 * 2 * h), b1) < 0) {
      int[][] qr = divTwoByOne(a12, b1);
      qhat = qr[0];
      r1 = qr[1];
    } else {
      // The quotient is 2^(32 h) - 1 at most: take that and its remainder.
      qhat = sub(shiftLeft(new int[] {1}, 32 * h), new int[] {1});
      r1 = sub(add(a12, b1), shiftLeft(b1, 32 * h));
    }
    int[] d = mul(qhat, b0);
    int[] rr = add(shiftLeft(r1, 32 * h), slice(a, 0, h));
    while (compare(rr, d) < 0) {
      qhat = sub(qhat, new int[] {1});
      rr = add(rr, b);
    }
    return new int[][] {qhat, sub(rr, d)};
  }

  static int[] pow(int[] a, int e) {
    int[] result = {1};
    int[] base = a;
    while (e != 0) {
      if ((e & 1) != 0) {
        result = mul(result, base);
      }
      e >>>= 1;
      if (e != 0) {
        base = square(base);
      }
    }
    return result;
  }

  static int bitCount(int[] a) {
    int c = 0;
    for (int w : a) {
      c += Integer.bitCount(w);
    }
    return c;
  }
}
