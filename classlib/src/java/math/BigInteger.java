package java.math;

import java.util.Random;

/**
 * An immutable integer of any size: a sign and a magnitude of 32-bit words (see {@link Mag}).
 * The bit operations answer as if the value were in two's complement with an infinite sign
 * extension.
 */
public class BigInteger extends Number implements Comparable<BigInteger> {
  private static final long serialVersionUID = -8287574255936472291L;

  /** The largest magnitude, in words: values stay below 2^(2^31 - 1). */
  private static final int MAX_WORDS = 1 << 26;

  public static final BigInteger ZERO = new BigInteger(0, Mag.ZERO);
  public static final BigInteger ONE = new BigInteger(1, new int[] {1});
  public static final BigInteger TEN = new BigInteger(1, new int[] {10});

  private static final BigInteger NEGATIVE_ONE = new BigInteger(-1, new int[] {1});

  /** -1, 0 or 1. */
  final int signum;

  /** The magnitude, least significant word first, trimmed. */
  final int[] mag;

  /** One more than the index of the lowest non-zero word, 0 until first asked. */
  private transient int lowWordPlusOne;

  BigInteger(int signum, int[] mag) {
    if (mag.length >= MAX_WORDS && (mag.length > MAX_WORDS || mag[mag.length - 1] < 0)) {
      throw new ArithmeticException("BigInteger would overflow supported range");
    }
    this.signum = mag.length == 0 ? 0 : signum;
    this.mag = mag;
  }

  static BigInteger of(int signum, int[] mag) {
    return mag.length == 0 ? ZERO : new BigInteger(signum, mag);
  }

  public BigInteger(byte[] val) {
    if (val.length == 0) {
      throw new NumberFormatException("Zero length BigInteger");
    }
    if (val[0] < 0) {
      // Negative: the magnitude is the two's complement of the bytes.
      int[] words = bytesToWords(val, true);
      int[] m = Mag.add(words, new int[] {1});
      this.signum = -1;
      this.mag = m;
    } else {
      int[] m = bytesToWords(val, false);
      this.signum = m.length == 0 ? 0 : 1;
      this.mag = m;
    }
  }

  /** The big-endian bytes as words, each byte inverted when asked. */
  private static int[] bytesToWords(byte[] val, boolean invert) {
    int n = val.length;
    int[] w = new int[(n + 3) / 4];
    for (int i = 0; i < n; i++) {
      int b = (invert ? ~val[n - 1 - i] : val[n - 1 - i]) & 0xff;
      w[i >>> 2] |= b << (8 * (i & 3));
    }
    return Mag.trim(w, w.length);
  }

  public BigInteger(int signum, byte[] magnitude) {
    if (signum < -1 || signum > 1) {
      throw new NumberFormatException("Invalid signum value");
    }
    int[] m = bytesToWords(magnitude, false);
    if (signum == 0 && m.length != 0) {
      throw new NumberFormatException("signum-magnitude mismatch");
    }
    checkRange(m);
    this.signum = m.length == 0 ? 0 : signum;
    this.mag = m;
  }

  private static void checkRange(int[] m) {
    if (m.length >= MAX_WORDS && (m.length > MAX_WORDS || m[m.length - 1] < 0)) {
      throw new ArithmeticException("BigInteger would overflow supported range");
    }
  }

  public BigInteger(String val, int radix) {
    if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
      throw new NumberFormatException("Radix out of range");
    }
    int len = val.length();
    if (len == 0) {
      throw new NumberFormatException("Zero length BigInteger");
    }
    int sign = 1;
    int minus = val.lastIndexOf('-');
    int plus = val.lastIndexOf('+');
    int cursor = 0;
    if (minus >= 0) {
      if (minus != 0 || plus >= 0) {
        throw new NumberFormatException("Illegal embedded sign character");
      }
      sign = -1;
      cursor = 1;
    } else if (plus >= 0) {
      if (plus != 0) {
        throw new NumberFormatException("Illegal embedded sign character");
      }
      cursor = 1;
    }
    if (cursor == len) {
      throw new NumberFormatException("Zero length BigInteger");
    }
    while (cursor < len && Character.digit(val.charAt(cursor), radix) == 0) {
      cursor++;
    }
    if (cursor == len) {
      this.signum = 0;
      this.mag = Mag.ZERO;
      return;
    }
    checkDigits(val, cursor, len, radix);
    int[] m = Radix.parse(val, cursor, len, radix);
    checkRange(m);
    this.signum = sign;
    this.mag = m;
  }

  /** Refuses a non-digit as the group parser of java does: naming the group that holds it. */
  private static void checkDigits(String val, int from, int to, int radix) {
    int d = Radix.digitsPerWord(radix);
    int first = (to - from) % d;
    if (first == 0) {
      first = d;
    }
    int groupStart = from;
    int groupEnd = from + first;
    for (int i = from; i < to; i++) {
      if (i == groupEnd) {
        groupStart = groupEnd;
        groupEnd += d;
      }
      if (Character.digit(val.charAt(i), radix) < 0) {
        String text = "For input string: \"" + val.substring(groupStart, groupEnd) + "\"";
        throw new NumberFormatException(radix == 10 ? text : text + " under radix " + radix);
      }
    }
  }

  public BigInteger(String val) {
    this(val, 10);
  }

  public BigInteger(int numBits, Random rnd) {
    this(1, randomBits(numBits, rnd));
  }

  private static byte[] randomBits(int numBits, Random rnd) {
    if (numBits < 0) {
      throw new IllegalArgumentException("numBits must be non-negative");
    }
    byte[] b = new byte[(int) (((long) numBits + 7) / 8)];
    if (b.length > 0) {
      rnd.nextBytes(b);
      int excess = 8 * b.length - numBits;
      b[0] &= (byte) ((1 << (8 - excess)) - 1);
    }
    return b;
  }

  public BigInteger(int bitLength, int certainty, Random rnd) {
    BigInteger p = Primes.randomPrime(bitLength, certainty, rnd);
    this.signum = p.signum;
    this.mag = p.mag;
  }

  public static BigInteger probablePrime(int bitLength, Random rnd) {
    return Primes.randomPrime(bitLength, 100, rnd);
  }

  public static BigInteger valueOf(long val) {
    if (val == 0) {
      return ZERO;
    }
    if (val > 0 && val <= 10) {
      return val == 1 ? ONE : val == 10 ? TEN : new BigInteger(1, Mag.of(val));
    }
    return val > 0 ? new BigInteger(1, Mag.of(val)) : new BigInteger(-1, Mag.of(-val));
  }

  // ---- arithmetic ----

  public BigInteger add(BigInteger val) {
    if (val.signum == 0) {
      return this;
    }
    if (signum == 0) {
      return val;
    }
    if (signum == val.signum) {
      return of(signum, Mag.add(mag, val.mag));
    }
    int c = Mag.compare(mag, val.mag);
    if (c == 0) {
      return ZERO;
    }
    return c > 0 ? of(signum, Mag.sub(mag, val.mag)) : of(val.signum, Mag.sub(val.mag, mag));
  }

  public BigInteger subtract(BigInteger val) {
    return add(val.negate());
  }

  public BigInteger multiply(BigInteger val) {
    if (signum == 0 || val.signum == 0) {
      return ZERO;
    }
    return of(signum * val.signum, Mag.mul(mag, val.mag));
  }

  private static void checkDivisor(BigInteger val) {
    if (val.signum == 0) {
      throw new ArithmeticException("BigInteger divide by zero");
    }
  }

  public BigInteger divide(BigInteger val) {
    checkDivisor(val);
    return of(signum * val.signum, Mag.divmod(mag, val.mag)[0]);
  }

  public BigInteger[] divideAndRemainder(BigInteger val) {
    checkDivisor(val);
    int[][] qr = Mag.divmod(mag, val.mag);
    return new BigInteger[] {of(signum * val.signum, qr[0]), of(signum, qr[1])};
  }

  public BigInteger remainder(BigInteger val) {
    checkDivisor(val);
    return of(signum, Mag.divmod(mag, val.mag)[1]);
  }

  public BigInteger pow(int exponent) {
    if (exponent < 0) {
      throw new ArithmeticException("Negative exponent");
    }
    if (signum == 0) {
      return exponent == 0 ? ONE : this;
    }
    long bits = (long) (Mag.bitLength(mag) - 1) * exponent;
    if (bits >= Integer.MAX_VALUE && !(mag.length == 1 && mag[0] == 1)) {
      throw new ArithmeticException("BigInteger would overflow supported range");
    }
    int sign = signum < 0 && (exponent & 1) != 0 ? -1 : 1;
    int low = Mag.lowestSetBit(mag);
    if (low > 0) {
      // Powers of the odd part, shifted: 2^k^e costs nothing.
      int[] odd = Mag.shiftRight(mag, low);
      return of(sign, Mag.shiftLeft(Mag.pow(odd, exponent), (int) ((long) low * exponent)));
    }
    return of(sign, Mag.pow(mag, exponent));
  }

  public BigInteger gcd(BigInteger val) {
    if (val.signum == 0) {
      return abs();
    }
    if (signum == 0) {
      return val.abs();
    }
    return of(1, Gcd.of(mag, val.mag));
  }

  private static long toLong(int[] a) {
    long lo = a.length > 0 ? a[0] & Mag.W : 0;
    long hi = a.length > 1 ? a[1] & Mag.W : 0;
    return lo | (hi << 32);
  }

  public BigInteger abs() {
    return signum < 0 ? negate() : this;
  }

  public BigInteger negate() {
    return signum == 0 ? this : new BigInteger(-signum, mag);
  }

  public int signum() {
    return signum;
  }

  private static void checkModulus(BigInteger m) {
    if (m.signum <= 0) {
      throw new ArithmeticException("BigInteger: modulus not positive");
    }
  }

  public BigInteger mod(BigInteger m) {
    checkModulus(m);
    BigInteger r = remainder(m);
    return r.signum < 0 ? r.add(m) : r;
  }

  public BigInteger modPow(BigInteger exponent, BigInteger m) {
    checkModulus(m);
    if (m.mag.length == 1 && m.mag[0] == 1) {
      return ZERO;
    }
    BigInteger base = this;
    BigInteger e = exponent;
    if (e.signum < 0) {
      base = modInverse(m);
      e = e.negate();
    }
    base = base.mod(m);
    if (e.signum == 0) {
      return ONE;
    }
    if (base.signum == 0) {
      return ZERO;
    }
    int[] mm = m.mag;
    int[] b = base.mag;
    if ((mm[0] & 1) != 0) {
      return of(1, Montgomery.pow(b, e.mag, mm));
    }
    int[] r = {1};
    for (int i = Mag.bitLength(e.mag) - 1; i >= 0; i--) {
      r = Mag.divmod(Mag.square(r), mm)[1];
      if (((e.mag[i >>> 5] >>> (i & 31)) & 1) != 0) {
        r = Mag.divmod(Mag.mul(r, b), mm)[1];
      }
    }
    return of(1, r);
  }

  public BigInteger modInverse(BigInteger m) {
    checkModulus(m);
    if (m.equals(ONE)) {
      return ZERO;
    }
    BigInteger a = mod(m);
    // Extended Euclid on (m, a): keeps t with t a = r (mod m).
    BigInteger r0 = m;
    BigInteger r1 = a;
    BigInteger t0 = ZERO;
    BigInteger t1 = ONE;
    while (r1.signum != 0) {
      BigInteger[] qr = r0.divideAndRemainder(r1);
      BigInteger t2 = t0.subtract(qr[0].multiply(t1));
      r0 = r1;
      r1 = qr[1];
      t0 = t1;
      t1 = t2;
    }
    if (!r0.equals(ONE)) {
      throw new ArithmeticException("BigInteger not invertible.");
    }
    return t0.signum < 0 ? t0.add(m) : t0;
  }

  // ---- shifts and bits ----

  public BigInteger shiftLeft(int n) {
    if (signum == 0 || n == 0) {
      return this;
    }
    if (n < 0) {
      return n == Integer.MIN_VALUE ? (signum < 0 ? NEGATIVE_ONE : ZERO) : shiftRight(-n);
    }
    if ((long) Mag.bitLength(mag) + n > Integer.MAX_VALUE) {
      throw new ArithmeticException("BigInteger would overflow supported range");
    }
    return of(signum, Mag.shiftLeft(mag, n));
  }

  public BigInteger shiftRight(int n) {
    if (signum == 0 || n == 0) {
      return this;
    }
    if (n < 0) {
      if (n == Integer.MIN_VALUE) {
        throw new ArithmeticException("BigInteger would overflow supported range");
      }
      return shiftLeft(-n);
    }
    int[] m = Mag.shiftRight(mag, n);
    if (signum < 0) {
      // Floor: a lost one bit rounds the magnitude up.
      if (Mag.lowBitsSet(mag, n)) {
        m = Mag.add(m, new int[] {1});
      }
      return m.length == 0 ? NEGATIVE_ONE : of(-1, m);
    }
    return of(1, m);
  }

  /** Word i (least significant first) of the two's complement form, sign-extended. */
  private int word(int i) {
    if (signum >= 0) {
      return i < mag.length ? mag[i] : 0;
    }
    if (i >= mag.length) {
      return -1;
    }
    // ~(m - 1): words below the lowest non-zero word are zero, that word is negated.
    int low = lowWordPlusOne - 1;
    if (low < 0) {
      low = firstNonZeroWord();
      lowWordPlusOne = low + 1;
    }
    if (i < low) {
      return 0;
    }
    return i == low ? -mag[i] : ~mag[i];
  }

  private int firstNonZeroWord() {
    int i = 0;
    while (mag[i] == 0) {
      i++;
    }
    return i;
  }

  /** The integer whose two's complement words (sign-extended beyond them) are w. */
  private static BigInteger fromWords(int[] w) {
    int n = w.length;
    if (n == 0 || w[n - 1] >= 0) {
      return of(1, Mag.trim(w, n));
    }
    int[] inv = new int[n];
    for (int i = 0; i < n; i++) {
      inv[i] = ~w[i];
    }
    return of(-1, Mag.add(Mag.trim(inv, n), new int[] {1}));
  }

  private static final int AND = 0;
  private static final int OR = 1;
  private static final int XOR = 2;
  private static final int AND_NOT = 3;

  private BigInteger bitwise(BigInteger val, int op) {
    int n = Math.max(mag.length, val.mag.length) + 1;
    int[] w = new int[n];
    for (int i = 0; i < n; i++) {
      int x = word(i);
      int y = val.word(i);
      switch (op) {
        case AND:
          w[i] = x & y;
          break;
        case OR:
          w[i] = x | y;
          break;
        case XOR:
          w[i] = x ^ y;
          break;
        default:
          w[i] = x & ~y;
      }
    }
    return fromWords(w);
  }

  public BigInteger and(BigInteger val) {
    return bitwise(val, AND);
  }

  public BigInteger or(BigInteger val) {
    return bitwise(val, OR);
  }

  public BigInteger xor(BigInteger val) {
    return bitwise(val, XOR);
  }

  public BigInteger not() {
    // ~x = -x - 1
    return negate().subtract(ONE);
  }

  public BigInteger andNot(BigInteger val) {
    return bitwise(val, AND_NOT);
  }

  private static void checkBit(int n) {
    if (n < 0) {
      throw new ArithmeticException("Negative bit address");
    }
  }

  public boolean testBit(int n) {
    checkBit(n);
    return ((word(n >>> 5) >>> (n & 31)) & 1) != 0;
  }

  private BigInteger changeBit(int n, int op) {
    checkBit(n);
    int words = Math.max(mag.length, (n >>> 5) + 1) + 1;
    int[] w = new int[words];
    for (int i = 0; i < words; i++) {
      w[i] = word(i);
    }
    int bit = 1 << (n & 31);
    if (op == OR) {
      w[n >>> 5] |= bit;
    } else if (op == AND_NOT) {
      w[n >>> 5] &= ~bit;
    } else {
      w[n >>> 5] ^= bit;
    }
    return fromWords(w);
  }

  public BigInteger setBit(int n) {
    return changeBit(n, OR);
  }

  public BigInteger clearBit(int n) {
    return changeBit(n, AND_NOT);
  }

  public BigInteger flipBit(int n) {
    return changeBit(n, XOR);
  }

  public int getLowestSetBit() {
    return Mag.lowestSetBit(mag);
  }

  public int bitLength() {
    int n = Mag.bitLength(mag);
    if (signum < 0 && Mag.lowestSetBit(mag) == n - 1) {
      return n - 1;
    }
    return n;
  }

  public int bitCount() {
    if (signum >= 0) {
      return Mag.bitCount(mag);
    }
    return Mag.bitCount(Mag.sub(mag, new int[] {1}));
  }

  // ---- primes ----

  public boolean isProbablePrime(int certainty) {
    if (certainty <= 0) {
      return true;
    }
    return Primes.isPrime(abs());
  }

  public BigInteger nextProbablePrime() {
    if (signum < 0) {
      throw new ArithmeticException("start < 0: " + this);
    }
    return Primes.nextPrime(this);
  }

  // ---- comparison ----

  public int compareTo(BigInteger val) {
    if (signum != val.signum) {
      return signum < val.signum ? -1 : 1;
    }
    int c = Mag.compare(mag, val.mag);
    return signum < 0 ? -c : c;
  }

  public boolean equals(Object x) {
    if (x == this) {
      return true;
    }
    if (!(x instanceof BigInteger)) {
      return false;
    }
    BigInteger b = (BigInteger) x;
    return signum == b.signum && Mag.compare(mag, b.mag) == 0;
  }

  public BigInteger min(BigInteger val) {
    return compareTo(val) <= 0 ? this : val;
  }

  public BigInteger max(BigInteger val) {
    return compareTo(val) >= 0 ? this : val;
  }

  /** The words from the most significant down, folded by 31, times the sign. */
  public int hashCode() {
    int h = 0;
    for (int i = mag.length - 1; i >= 0; i--) {
      h = 31 * h + mag[i];
    }
    return h * signum;
  }

  // ---- conversions ----

  public String toString(int radix) {
    if (signum == 0) {
      return "0";
    }
    if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
      radix = 10;
    }
    StringBuilder sb = new StringBuilder();
    if (signum < 0) {
      sb.append('-');
    }
    Radix.append(sb, mag, radix, 0);
    return sb.toString();
  }

  public String toString() {
    return toString(10);
  }

  public byte[] toByteArray() {
    int len = bitLength() / 8 + 1;
    byte[] b = new byte[len];
    for (int i = 0; i < len; i++) {
      b[len - 1 - i] = (byte) (word(i >>> 2) >>> (8 * (i & 3)));
    }
    return b;
  }

  public int intValue() {
    return word(0);
  }

  public long longValue() {
    return ((long) word(1) << 32) | (word(0) & Mag.W);
  }

  public float floatValue() {
    if (Mag.bitLength(mag) <= 63) {
      return (float) longValue();
    }
    int shift = Mag.bitLength(mag) - 24;
    float f = Math.scalb((float) roundedTop(mag, shift), shift);
    return signum < 0 ? -f : f;
  }

  public double doubleValue() {
    if (Mag.bitLength(mag) <= 63) {
      return (double) longValue();
    }
    int shift = Mag.bitLength(mag) - 53;
    double d = Math.scalb((double) roundedTop(mag, shift), shift);
    return signum < 0 ? -d : d;
  }

  /** m / 2^shift rounded half to even, for shift > 0. */
  static long roundedTop(int[] m, int shift) {
    long top = toLong(Mag.shiftRight(m, shift - 1));
    long r = top >>> 1;
    if ((top & 1) != 0 && ((r & 1) != 0 || Mag.lowBitsSet(m, shift - 1))) {
      r++;
    }
    return r;
  }

  public long longValueExact() {
    if (bitLength() > 63) {
      throw new ArithmeticException("BigInteger out of long range");
    }
    return longValue();
  }

  public int intValueExact() {
    if (bitLength() > 31) {
      throw new ArithmeticException("BigInteger out of int range");
    }
    return intValue();
  }

  public short shortValueExact() {
    if (bitLength() > 15) {
      throw new ArithmeticException("BigInteger out of short range");
    }
    return (short) intValue();
  }

  public byte byteValueExact() {
    if (bitLength() > 7) {
      throw new ArithmeticException("BigInteger out of byte range");
    }
    return (byte) intValue();
  }

}
