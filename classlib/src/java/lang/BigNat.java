package java.lang;

/**
 * An immutable natural number of any size, for the exact decimal conversions of float and
 * double. Words are unsigned 32-bit, least significant first, with no zero words on top.
 */
final class BigNat {
  private static final long WORD = 0xffffffffL;

  private final int[] words;
  private final int length;

  private BigNat(int[] words, int length) {
    while (length > 0 && words[length - 1] == 0) {
      length--;
    }
    this.words = words;
    this.length = length;
  }

  static BigNat of(long value) {
    return new BigNat(new int[] {(int) value, (int) (value >>> 32)}, 2);
  }

  static BigNat pow10(int n) {
    return of(1).mulPow10(n);
  }

  boolean isZero() {
    return length == 0;
  }

  int bitLength() {
    return length == 0 ? 0 : 32 * (length - 1) + 32 - Integer.numberOfLeadingZeros(words[length - 1]);
  }

  /** The low 64 bits. */
  long low64() {
    long lo = length > 0 ? words[0] & WORD : 0;
    long hi = length > 1 ? words[1] & WORD : 0;
    return lo | (hi << 32);
  }

  BigNat shl(int n) {
    if (length == 0 || n == 0) {
      return this;
    }
    int wordShift = n >>> 5;
    int bitShift = n & 31;
    int[] out = new int[length + wordShift + 1];
    for (int i = 0; i < length; i++) {
      long w = (words[i] & WORD) << bitShift;
      out[i + wordShift] |= (int) w;
      out[i + wordShift + 1] |= (int) (w >>> 32);
    }
    return new BigNat(out, out.length);
  }

  /** this times m, for 0 <= m < 2^31. */
  BigNat mulSmall(int m) {
    int[] out = new int[length + 1];
    long carry = 0;
    for (int i = 0; i < length; i++) {
      long p = (words[i] & WORD) * m + carry;
      out[i] = (int) p;
      carry = p >>> 32;
    }
    out[length] = (int) carry;
    return new BigNat(out, out.length);
  }

  BigNat mulPow10(int n) {
    BigNat r = this;
    for (; n >= 9; n -= 9) {
      r = r.mulSmall(1000000000);
    }
    int small = 1;
    for (; n > 0; n--) {
      small *= 10;
    }
    return small == 1 ? r : r.mulSmall(small);
  }

  BigNat add(BigNat b) {
    int n = Math.max(length, b.length);
    int[] out = new int[n + 1];
    long carry = 0;
    for (int i = 0; i < n; i++) {
      long s = (i < length ? words[i] & WORD : 0) + (i < b.length ? b.words[i] & WORD : 0) + carry;
      out[i] = (int) s;
      carry = s >>> 32;
    }
    out[n] = (int) carry;
    return new BigNat(out, out.length);
  }

  /** this minus b, for b <= this. */
  BigNat sub(BigNat b) {
    int[] out = new int[length];
    long borrow = 0;
    for (int i = 0; i < length; i++) {
      long d = (words[i] & WORD) - (i < b.length ? b.words[i] & WORD : 0) - borrow;
      out[i] = (int) d;
      borrow = d < 0 ? 1 : 0;
    }
    return new BigNat(out, length);
  }

  int compareTo(BigNat b) {
    if (length != b.length) {
      return length < b.length ? -1 : 1;
    }
    for (int i = length - 1; i >= 0; i--) {
      int x = words[i] + Integer.MIN_VALUE;
      int y = b.words[i] + Integer.MIN_VALUE;
      if (x != y) {
        return x < y ? -1 : 1;
      }
    }
    return 0;
  }

  /**
   * The quotient of this by d, which must be below 2^63, and the remainder in rem[0]: long
   * division one quotient bit at a time.
   */
  long divide(BigNat d, BigNat[] rem) {
    BigNat r = this;
    long q = 0;
    int top = bitLength() - d.bitLength();
    for (int i = top; i >= 0; i--) {
      BigNat shifted = d.shl(i);
      if (r.compareTo(shifted) >= 0) {
        r = r.sub(shifted);
        q |= 1L << i;
      }
    }
    rem[0] = r;
    return q;
  }
}
