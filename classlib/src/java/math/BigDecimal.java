package java.math;

/**
 * An immutable decimal number: an unscaled integer and a scale, the value being unscaled times
 * ten to the minus scale. Exact operations keep java's preferred scales; the operations that
 * take a MathContext round the exact result to its precision.
 */
public class BigDecimal extends Number implements Comparable<BigDecimal> {
  private static final long serialVersionUID = 6108874887143696463L;

  public static final int ROUND_UP = 0;
  public static final int ROUND_DOWN = 1;
  public static final int ROUND_CEILING = 2;
  public static final int ROUND_FLOOR = 3;
  public static final int ROUND_HALF_UP = 4;
  public static final int ROUND_HALF_DOWN = 5;
  public static final int ROUND_HALF_EVEN = 6;
  public static final int ROUND_UNNECESSARY = 7;

  public static final BigDecimal ZERO = new BigDecimal(BigInteger.ZERO, 0);
  public static final BigDecimal ONE = new BigDecimal(BigInteger.ONE, 0);
  public static final BigDecimal TEN = new BigDecimal(BigInteger.TEN, 0);

  private static final String NON_TERMINATING =
      "Non-terminating decimal expansion; no exact representable decimal result.";

  private final BigInteger intVal;
  private final int scale;

  /** The number of decimal digits of intVal, 0 until first asked. */
  private transient int precision;

  // ---- construction ----

  public BigDecimal(char[] in, int offset, int len) {
    this(in, offset, len, MathContext.UNLIMITED);
  }

  public BigDecimal(char[] in, int offset, int len, MathContext mc) {
    if (offset < 0 || len < 0 || offset > in.length - len) {
      throw new NumberFormatException(
          "Bad offset or len arguments for char[] input.");
    }
    BigDecimal parsed = parse(in, offset, len).round(mc);
    intVal = parsed.intVal;
    scale = parsed.scale;
  }

  public BigDecimal(char[] in) {
    this(in, 0, in.length);
  }

  public BigDecimal(char[] in, MathContext mc) {
    this(in, 0, in.length, mc);
  }

  public BigDecimal(String val) {
    this(val.toCharArray(), 0, val.length());
  }

  public BigDecimal(String val, MathContext mc) {
    this(val.toCharArray(), 0, val.length(), mc);
  }

  public BigDecimal(double val) {
    this(val, MathContext.UNLIMITED);
  }

  /** The exact binary value of val, rounded by mc. */
  public BigDecimal(double val, MathContext mc) {
    if (Double.isNaN(val) || Double.isInfinite(val)) {
      throw new NumberFormatException("Infinite or NaN");
    }
    long bits = Double.doubleToLongBits(val);
    int exponent = (int) ((bits >> 52) & 0x7ff);
    long significand = bits & ((1L << 52) - 1);
    if (exponent == 0) {
      exponent = 1;
    } else {
      significand |= 1L << 52;
    }
    exponent -= 1075;
    BigInteger u;
    int s;
    if (significand == 0) {
      u = BigInteger.ZERO;
      s = 0;
    } else {
      int tz = Long.numberOfTrailingZeros(significand);
      significand >>>= tz;
      exponent += tz;
      if (exponent >= 0) {
        u = BigInteger.valueOf(significand).shiftLeft(exponent);
        s = 0;
      } else {
        // m / 2^e = m 5^e / 10^e
        u = BigInteger.valueOf(significand).multiply(BigInteger.valueOf(5).pow(-exponent));
        s = -exponent;
      }
      if (val < 0) {
        u = u.negate();
      }
    }
    BigDecimal r = new BigDecimal(u, s).round(mc);
    intVal = r.intVal;
    scale = r.scale;
  }

  public BigDecimal(BigInteger val) {
    this(val, 0);
  }

  public BigDecimal(BigInteger val, MathContext mc) {
    this(val, 0, mc);
  }

  public BigDecimal(BigInteger unscaledVal, int scale) {
    if (unscaledVal == null) {
      throw new NullPointerException();
    }
    this.intVal = unscaledVal;
    this.scale = scale;
  }

  public BigDecimal(BigInteger unscaledVal, int scale, MathContext mc) {
    BigDecimal r = new BigDecimal(unscaledVal, scale).round(mc);
    this.intVal = r.intVal;
    this.scale = r.scale;
  }

  public BigDecimal(int val) {
    this(BigInteger.valueOf(val), 0);
  }

  public BigDecimal(int val, MathContext mc) {
    this(BigInteger.valueOf(val), 0, mc);
  }

  public BigDecimal(long val) {
    this(BigInteger.valueOf(val), 0);
  }

  public BigDecimal(long val, MathContext mc) {
    this(BigInteger.valueOf(val), 0, mc);
  }

  private static NumberFormatException badChar(char c) {
    return new NumberFormatException("Character " + c
        + " is neither a decimal digit number, decimal point, nor \"e\" notation exponential"
        + " mark.");
  }

  private static BigDecimal parse(char[] in, int offset, int len) {
    // No first character at all is refused without a message, an empty range within the array
    // as having no digits.
    if (offset >= in.length) {
      throw new NumberFormatException();
    }
    if (len == 0) {
      throw new NumberFormatException("No digits found.");
    }
    int i = offset;
    int end = offset + len;
    boolean negative = false;
    if (in[i] == '-' || in[i] == '+') {
      negative = in[i] == '-';
      i++;
    }
    StringBuilder digits = new StringBuilder(len);
    int fraction = 0;
    boolean dot = false;
    long exponent = 0;
    boolean sawDigit = false;
    for (; i < end; i++) {
      char c = in[i];
      int d = Character.digit(c, 10);
      if (d >= 0) {
        if (digits.length() > 0 || d != 0) {
          digits.append((char) ('0' + d));
        }
        sawDigit = true;
        if (dot) {
          fraction++;
        }
      } else if (c == '.') {
        if (dot) {
          throw new NumberFormatException("Character array contains more than one decimal point.");
        }
        dot = true;
      } else if (c == 'e' || c == 'E') {
        exponent = parseExponent(in, i + 1, end);
        break;
      } else {
        throw badChar(c);
      }
    }
    if (!sawDigit) {
      throw new NumberFormatException("No digits found.");
    }
    long s = fraction - exponent;
    if (s > Integer.MAX_VALUE || s < Integer.MIN_VALUE) {
      throw new NumberFormatException("Scale out of range.");
    }
    BigInteger u = digits.length() == 0 ? BigInteger.ZERO : new BigInteger(digits.toString());
    return new BigDecimal(negative ? u.negate() : u, (int) s);
  }

  private static long parseExponent(char[] in, int i, int end) {
    if (i >= end) {
      throw new NumberFormatException();
    }
    boolean negative = false;
    if (in[i] == '-' || in[i] == '+') {
      negative = in[i] == '-';
      i++;
      if (i >= end) {
        throw new NumberFormatException();
      }
    }
    while (i < end - 1 && Character.digit(in[i], 10) == 0) {
      i++;
    }
    if (end - i > 10) {
      throw new NumberFormatException("Too many nonzero exponent digits.");
    }
    long e = 0;
    for (; i < end; i++) {
      int d = Character.digit(in[i], 10);
      if (d < 0) {
        throw new NumberFormatException("Not a digit.");
      }
      e = e * 10 + d;
    }
    if (negative) {
      e = -e;
    }
    if ((int) e != e) {
      throw new NumberFormatException("Exponent overflow.");
    }
    return e;
  }

  public static BigDecimal valueOf(long unscaledVal, int scale) {
    if (scale == 0) {
      return valueOf(unscaledVal);
    }
    return new BigDecimal(BigInteger.valueOf(unscaledVal), scale);
  }

  public static BigDecimal valueOf(long val) {
    if (val == 0) {
      return ZERO;
    }
    if (val == 1) {
      return ONE;
    }
    if (val == 10) {
      return TEN;
    }
    return new BigDecimal(BigInteger.valueOf(val), 0);
  }

  public static BigDecimal valueOf(double val) {
    return new BigDecimal(Double.toString(val));
  }

  // ---- helpers ----

  private static final BigInteger[] TEN_POWERS = new BigInteger[40];

  static BigInteger tenPow(long n) {
    if (n < TEN_POWERS.length) {
      BigInteger p = TEN_POWERS[(int) n];
      if (p == null) {
        p = BigInteger.TEN.pow((int) n);
        TEN_POWERS[(int) n] = p;
      }
      return p;
    }
    if (n > Integer.MAX_VALUE) {
      throw new ArithmeticException("BigInteger would overflow supported range");
    }
    return BigInteger.TEN.pow((int) n);
  }

  /** A scale, or java's overflow error for a non-zero value (zeros saturate). */
  private static int checkScale(long s, boolean zero) {
    if (s > Integer.MAX_VALUE) {
      if (zero) {
        return Integer.MAX_VALUE;
      }
      throw new ArithmeticException("Underflow");
    }
    if (s < Integer.MIN_VALUE) {
      if (zero) {
        return Integer.MIN_VALUE;
      }
      throw new ArithmeticException("Overflow");
    }
    return (int) s;
  }

  private static int saturate(long s) {
    return s > Integer.MAX_VALUE ? Integer.MAX_VALUE
        : s < Integer.MIN_VALUE ? Integer.MIN_VALUE : (int) s;
  }

  /** The digit count of |v| (1 for zero). */
  static int digits(BigInteger v) {
    if (v.signum == 0) {
      return 1;
    }
    int bits = Mag.bitLength(v.mag);
    // 1233/4096 is just below log10(2): the estimate is the count or one less.
    int est = (int) (((long) bits * 1233) >>> 12);
    BigInteger a = v.abs();
    if (a.compareTo(tenPow(est)) >= 0) {
      est++;
    }
    return Math.max(est, 1);
  }

  /**
   * The truncated quotient q of a signed exact value moved one step away from zero when mode
   * asks, given how the dropped part compares with a half unit and whether it is zero.
   */
  private static BigInteger adjust(
      BigInteger q, int sign, int halfCompare, boolean inexact, RoundingMode mode) {
    if (!inexact) {
      return q;
    }
    boolean up;
    switch (mode) {
      case UNNECESSARY:
        throw new ArithmeticException("Rounding necessary");
      case UP:
        up = true;
        break;
      case DOWN:
        up = false;
        break;
      case CEILING:
        up = sign > 0;
        break;
      case FLOOR:
        up = sign < 0;
        break;
      default:
        if (halfCompare != 0) {
          up = halfCompare > 0;
        } else if (mode == RoundingMode.HALF_UP) {
          up = true;
        } else if (mode == RoundingMode.HALF_DOWN) {
          up = false;
        } else {
          up = q.testBit(0);
        }
    }
    return up ? q.add(sign > 0 ? BigInteger.ONE : BigInteger.ONE.negate()) : q;
  }

  /** num / den rounded by mode, den not zero. */
  static BigInteger divideRound(BigInteger num, BigInteger den, RoundingMode mode) {
    if (den.signum < 0) {
      num = num.negate();
      den = den.negate();
    }
    BigInteger[] qr = num.divideAndRemainder(den);
    BigInteger r = qr[1];
    if (r.signum == 0) {
      return qr[0];
    }
    int half = r.abs().shiftLeft(1).compareTo(den);
    return adjust(qr[0], num.signum, half, true, mode);
  }

  private static RoundingMode legacyMode(int roundingMode) {
    if (roundingMode < ROUND_UP || roundingMode > ROUND_UNNECESSARY) {
      throw new IllegalArgumentException("Invalid rounding mode");
    }
    return RoundingMode.valueOf(roundingMode);
  }

  /** Whether v is a long other than Long.MIN_VALUE. */
  private static boolean fitsLong(BigInteger v) {
    int bits = v.bitLength();
    return bits < 63 || (bits == 63 && !(v.signum < 0 && v.getLowestSetBit() == 63));
  }

  private static BigDecimal zeroWithScale(long s) {
    int sc = saturate(s);
    return sc == 0 ? ZERO : new BigDecimal(BigInteger.ZERO, sc);
  }

  // ---- arithmetic ----

  public BigDecimal add(BigDecimal augend) {
    if (scale == augend.scale) {
      return new BigDecimal(intVal.add(augend.intVal), scale);
    }
    if (scale < augend.scale) {
      return new BigDecimal(
          intVal.multiply(tenPow((long) augend.scale - scale)).add(augend.intVal), augend.scale);
    }
    return new BigDecimal(
        intVal.add(augend.intVal.multiply(tenPow((long) scale - augend.scale))), scale);
  }

  public BigDecimal add(BigDecimal augend, MathContext mc) {
    if (mc.precision == 0) {
      return add(augend);
    }
    BigDecimal x = this;
    BigDecimal y = augend;
    boolean xZero = x.signum() == 0;
    boolean yZero = y.signum() == 0;
    if (xZero || yZero) {
      int preferred = Math.max(x.scale, y.scale);
      if (xZero && yZero) {
        return zeroWithScale(preferred);
      }
      BigDecimal r = (xZero ? y : x).round(mc);
      if (r.scale == preferred) {
        return r;
      }
      if (r.scale > preferred) {
        return stripZerosToScale(r.intVal, r.scale, preferred);
      }
      // Zeros may be added up to the precision.
      int room = mc.precision - r.precision();
      int extra = (int) Math.min(room, (long) preferred - r.scale);
      return extra > 0 ? r.setScale(r.scale + extra) : r;
    }
    // A far smaller operand only matters as a sticky digit below the rounding position.
    long xExp = (long) x.precision() - x.scale;
    long yExp = (long) y.precision() - y.scale;
    if (xExp < yExp) {
      BigDecimal t = x;
      x = y;
      y = t;
      long te = xExp;
      xExp = yExp;
      yExp = te;
    }
    long ulpScale = Math.max((long) x.scale, (long) mc.precision - xExp);
    if (-yExp > ulpScale + 2) {
      long stickyScale = ulpScale + 3;
      if (stickyScale <= Integer.MAX_VALUE) {
        y = new BigDecimal(BigInteger.valueOf(y.signum()), (int) stickyScale);
      }
    }
    return x.add(y).round(mc);
  }

  public BigDecimal subtract(BigDecimal subtrahend) {
    return add(subtrahend.negate());
  }

  public BigDecimal subtract(BigDecimal subtrahend, MathContext mc) {
    return add(subtrahend.negate(), mc);
  }

  public BigDecimal multiply(BigDecimal multiplicand) {
    BigInteger p = intVal.multiply(multiplicand.intVal);
    return new BigDecimal(p, checkScale((long) scale + multiplicand.scale, p.signum == 0));
  }

  public BigDecimal multiply(BigDecimal multiplicand, MathContext mc) {
    return multiply(multiplicand).round(mc);
  }

  public BigDecimal divide(BigDecimal divisor, int scale, int roundingMode) {
    return divide(divisor, scale, legacyMode(roundingMode));
  }

  /** this / divisor rounded to the given scale. */
  public BigDecimal divide(BigDecimal divisor, int scale, RoundingMode roundingMode) {
    // this / divisor * 10^scale = intVal * 10^(scale - this.scale + divisor.scale) / divisor.intVal
    long shift = (long) scale - this.scale + divisor.scale;
    if (divisor.signum() == 0) {
      // java words it as its long division does while both scaled operands fit in a long.
      boolean small = fitsLong(intVal);
      if (shift > 0) {
        small = small && shift <= 18 && fitsLong(intVal.multiply(tenPow(shift)));
      } else if (shift < 0) {
        small = small && shift >= -18;
      }
      throw new ArithmeticException(small ? "/ by zero" : "BigInteger divide by zero");
    }
    BigInteger num = intVal;
    BigInteger den = divisor.intVal;
    if (shift > 0) {
      num = num.multiply(tenPow(shift));
    } else if (shift < 0) {
      den = den.multiply(tenPow(-shift));
    }
    return new BigDecimal(divideRound(num, den, roundingMode), scale);
  }

  public BigDecimal divide(BigDecimal divisor, int roundingMode) {
    return divide(divisor, scale, roundingMode);
  }

  public BigDecimal divide(BigDecimal divisor, RoundingMode roundingMode) {
    return divide(divisor, scale, roundingMode);
  }

  private void checkDivisor(BigDecimal divisor) {
    if (divisor.signum() == 0) {
      throw new ArithmeticException(signum() == 0 ? "Division undefined" : "Division by zero");
    }
  }

  /** The exact quotient, at the preferred scale or the least scale beyond it that holds it. */
  public BigDecimal divide(BigDecimal divisor) {
    checkDivisor(divisor);
    long preferred = (long) scale - divisor.scale;
    if (signum() == 0) {
      return zeroWithScale(preferred);
    }
    BigInteger g = intVal.gcd(divisor.intVal);
    BigInteger num = intVal.divide(g);
    BigInteger den = divisor.intVal.divide(g);
    if (den.signum < 0) {
      num = num.negate();
      den = den.negate();
    }
    int twos = den.getLowestSetBit();
    den = den.shiftRight(twos);
    int fives = 0;
    BigInteger five = BigInteger.valueOf(5);
    while (!den.equals(BigInteger.ONE)) {
      BigInteger[] qr = den.divideAndRemainder(five);
      if (qr[1].signum != 0) {
        throw new ArithmeticException(NON_TERMINATING);
      }
      den = qr[0];
      fives++;
    }
    // num / (2^twos 5^fives) = num 5^(k - fives) 2^(k - twos) / 10^k, k the larger count.
    int k = Math.max(twos, fives);
    BigInteger q = num.multiply(BigInteger.valueOf(5).pow(k - fives)).shiftLeft(k - twos);
    return new BigDecimal(q, checkScale(preferred + k, false));
  }

  public BigDecimal divide(BigDecimal divisor, MathContext mc) {
    if (mc.precision == 0) {
      return divide(divisor);
    }
    checkDivisor(divisor);
    long preferred = (long) scale - divisor.scale;
    if (signum() == 0) {
      return zeroWithScale(preferred);
    }
    int p = mc.precision;
    // Shift so that the integer quotient has p + 1 or p + 2 digits.
    long k = (long) p - precision() + divisor.precision() + 1;
    BigInteger num = intVal.abs();
    BigInteger den = divisor.intVal.abs();
    if (k > 0) {
      num = num.multiply(tenPow(k));
    } else if (k < 0) {
      den = den.multiply(tenPow(-k));
    }
    BigInteger[] qr = num.divideAndRemainder(den);
    BigInteger q = qr[0];
    boolean sticky = qr[1].signum != 0;
    int sign = signum() * divisor.signum();
    long qScale = preferred + k;
    int drop = digits(q) - p;
    BigInteger[] split = q.divideAndRemainder(tenPow(drop));
    BigInteger dropped = split[1];
    int half = dropped.shiftLeft(1).compareTo(tenPow(drop));
    if (half == 0 && sticky) {
      half = 1;
    }
    boolean inexact = sticky || dropped.signum != 0;
    BigInteger r = split[0];
    if (sign < 0) {
      r = r.negate();
    }
    r = adjust(r, sign, half, inexact, mc.roundingMode);
    qScale -= drop;
    if (digits(r) > p) {
      r = r.divide(BigInteger.TEN);
      qScale--;
    }
    if (!inexact) {
      return stripZerosToScale(r, checkScale(qScale, false), preferred);
    }
    return new BigDecimal(r, checkScale(qScale, false));
  }

  /** unscaled / 10^scale with trailing zeros removed while the scale stays above preferred. */
  private static BigDecimal stripZerosToScale(BigInteger unscaled, int scale, long preferred) {
    long s = scale;
    if (unscaled.signum == 0 || s <= preferred) {
      return new BigDecimal(unscaled, scale);
    }
    // Zeros come off in runs that double while they divide and halve when they do not; a
    // value has no more trailing zeros than trailing zero bits.
    long limit = preferred < s - Integer.MAX_VALUE ? Integer.MAX_VALUE : s - preferred;
    long room = Math.min(limit, unscaled.getLowestSetBit());
    long run = 1;
    while (room > 0 && run > 0) {
      long m = Math.min(run, room);
      BigInteger[] qr = unscaled.divideAndRemainder(tenPow(m));
      if (qr[1].signum == 0) {
        unscaled = qr[0];
        s -= m;
        room = Math.min(room - m, unscaled.getLowestSetBit());
        run = m * 2;
      } else {
        run = m / 2;
      }
    }
    return new BigDecimal(unscaled, checkScale(s, false));
  }

  public BigDecimal divideToIntegralValue(BigDecimal divisor) {
    return divideToIntegralValue(divisor, MathContext.UNLIMITED);
  }

  public BigDecimal divideToIntegralValue(BigDecimal divisor, MathContext mc) {
    checkDivisor(divisor);
    long preferred = (long) scale - divisor.scale;
    // The integer part of the exact quotient: intVal 10^divisor.scale / (divisor.intVal
    // 10^scale), truncated.
    BigInteger num = intVal;
    BigInteger den = divisor.intVal;
    long shift = (long) divisor.scale - scale;
    if (signum() != 0 && shift > 0) {
      if (precision() - scale - (divisor.precision() - divisor.scale) < -1) {
        num = BigInteger.ZERO;
      } else {
        num = num.multiply(tenPow(shift));
      }
    } else if (shift < 0 && signum() != 0) {
      if (divisor.precision() - divisor.scale - (precision() - scale) > 1) {
        num = BigInteger.ZERO;
      } else {
        den = den.multiply(tenPow(-shift));
      }
    }
    BigInteger q = num.divide(den);
    if (q.signum == 0) {
      return zeroWithScale(preferred);
    }
    // The integer without its trailing zeros must fit the precision; zeros then come back
    // toward the preferred scale as far as the precision allows.
    BigDecimal stripped = stripZerosToScale(q, 0, Long.MIN_VALUE);
    int digits = stripped.precision();
    if (mc.precision > 0 && digits > mc.precision) {
      throw new ArithmeticException("Division impossible");
    }
    long target = preferred;
    if (mc.precision > 0) {
      target = Math.min(target, (long) stripped.scale + mc.precision - digits);
    }
    if (target <= stripped.scale) {
      return stripped;
    }
    return stripped.setScale((int) target, RoundingMode.UNNECESSARY);
  }

  public BigDecimal remainder(BigDecimal divisor) {
    return divideAndRemainder(divisor)[1];
  }

  public BigDecimal remainder(BigDecimal divisor, MathContext mc) {
    return divideAndRemainder(divisor, mc)[1];
  }

  public BigDecimal[] divideAndRemainder(BigDecimal divisor) {
    return divideAndRemainder(divisor, MathContext.UNLIMITED);
  }

  public BigDecimal[] divideAndRemainder(BigDecimal divisor, MathContext mc) {
    BigDecimal q = divideToIntegralValue(divisor, mc);
    return new BigDecimal[] {q, subtract(q.multiply(divisor))};
  }

  public BigDecimal pow(int n) {
    if (n < 0 || n > 999999999) {
      throw new ArithmeticException("Invalid operation");
    }
    BigInteger p = intVal.pow(n);
    return new BigDecimal(p, checkScale((long) scale * n, p.signum == 0));
  }

  /**
   * Repeated squaring into one accumulator at the precision plus the exponent's digit count plus
   * one, a negative power divided into one, and the result rounded to mc.
   */
  public BigDecimal pow(int n, MathContext mc) {
    if (mc.precision == 0) {
      return pow(n);
    }
    if (n < -999999999 || n > 999999999) {
      throw new ArithmeticException("Invalid operation");
    }
    if (n == 0) {
      return ONE;
    }
    int mag = Math.abs(n);
    int elength = digits(BigInteger.valueOf(mag));
    if (elength > mc.precision) {
      throw new ArithmeticException("Invalid operation");
    }
    MathContext work = new MathContext(mc.precision + elength + 1, mc.roundingMode);
    BigDecimal acc = ONE;
    boolean seen = false;
    for (int i = 30; i >= 0; i--) {
      if (seen) {
        acc = acc.multiply(acc, work);
      }
      if (((mag >>> i) & 1) != 0) {
        acc = acc.multiply(this, work);
        seen = true;
      }
    }
    if (n < 0) {
      acc = ONE.divide(acc, work);
    }
    return acc.round(mc);
  }

  public BigDecimal abs() {
    return signum() < 0 ? negate() : this;
  }

  public BigDecimal abs(MathContext mc) {
    return abs().round(mc);
  }

  public BigDecimal negate() {
    return new BigDecimal(intVal.negate(), scale);
  }

  public BigDecimal negate(MathContext mc) {
    return negate().round(mc);
  }

  public BigDecimal plus() {
    return this;
  }

  public BigDecimal plus(MathContext mc) {
    return round(mc);
  }

  public int signum() {
    return intVal.signum;
  }

  public int scale() {
    return scale;
  }

  public int precision() {
    int p = precision;
    if (p == 0) {
      p = digits(intVal);
      precision = p;
    }
    return p;
  }

  public BigInteger unscaledValue() {
    return intVal;
  }

  public BigDecimal round(MathContext mc) {
    int p = mc.precision;
    if (p == 0 || precision() <= p) {
      return this;
    }
    int drop = precision() - p;
    BigInteger u = divideRound(intVal, tenPow(drop), mc.roundingMode);
    long s = (long) scale - drop;
    if (digits(u) > p) {
      u = u.divide(BigInteger.TEN);
      s--;
    }
    return new BigDecimal(u, checkScale(s, u.signum == 0));
  }

  public BigDecimal setScale(int newScale, RoundingMode roundingMode) {
    if (newScale == scale) {
      return this;
    }
    if (signum() == 0) {
      return new BigDecimal(BigInteger.ZERO, newScale);
    }
    if (newScale > scale) {
      return new BigDecimal(intVal.multiply(tenPow((long) newScale - scale)), newScale);
    }
    return new BigDecimal(
        divideRound(intVal, tenPow((long) scale - newScale), roundingMode), newScale);
  }

  public BigDecimal setScale(int newScale, int roundingMode) {
    return setScale(newScale, legacyMode(roundingMode));
  }

  public BigDecimal setScale(int newScale) {
    return setScale(newScale, RoundingMode.UNNECESSARY);
  }

  public BigDecimal movePointLeft(int n) {
    if (n == 0) {
      return this;
    }
    int s = checkScale((long) scale + n, signum() == 0);
    BigDecimal r = new BigDecimal(intVal, s);
    return r.scale < 0 ? r.setScale(0, RoundingMode.UNNECESSARY) : r;
  }

  public BigDecimal movePointRight(int n) {
    if (n == 0) {
      return this;
    }
    int s = checkScale((long) scale - n, signum() == 0);
    BigDecimal r = new BigDecimal(intVal, s);
    return r.scale < 0 ? r.setScale(0, RoundingMode.UNNECESSARY) : r;
  }

  public BigDecimal scaleByPowerOfTen(int n) {
    return new BigDecimal(intVal, checkScale((long) scale - n, signum() == 0));
  }

  public BigDecimal stripTrailingZeros() {
    if (signum() == 0) {
      return ZERO;
    }
    return stripZerosToScale(intVal, scale, Long.MIN_VALUE);
  }

  // ---- comparison ----

  public int compareTo(BigDecimal val) {
    int sa = signum();
    int sb = val.signum();
    if (sa != sb) {
      return sa < sb ? -1 : 1;
    }
    if (sa == 0) {
      return 0;
    }
    if (scale == val.scale) {
      return intVal.compareTo(val.intVal);
    }
    // Leading digit positions first: they decide unless equal.
    long ea = (long) precision() - scale;
    long eb = (long) val.precision() - val.scale;
    if (ea != eb) {
      return (ea < eb ? -1 : 1) * sa;
    }
    BigInteger a = intVal;
    BigInteger b = val.intVal;
    if (scale < val.scale) {
      a = a.multiply(tenPow((long) val.scale - scale));
    } else {
      b = b.multiply(tenPow((long) scale - val.scale));
    }
    return a.compareTo(b);
  }

  public boolean equals(Object x) {
    if (x == this) {
      return true;
    }
    if (!(x instanceof BigDecimal)) {
      return false;
    }
    BigDecimal d = (BigDecimal) x;
    return scale == d.scale && intVal.equals(d.intVal);
  }

  public BigDecimal min(BigDecimal val) {
    return compareTo(val) <= 0 ? this : val;
  }

  public BigDecimal max(BigDecimal val) {
    return compareTo(val) >= 0 ? this : val;
  }

  public int hashCode() {
    return 31 * intVal.hashCode() + scale;
  }

  // ---- text ----

  public String toString() {
    return layout(true);
  }

  public String toEngineeringString() {
    return layout(false);
  }

  private String layout(boolean scientific) {
    String coeff = intVal.abs().toString();
    StringBuilder sb = new StringBuilder(coeff.length() + 16);
    if (signum() < 0) {
      sb.append('-');
    }
    long adjusted = -(long) scale + (coeff.length() - 1);
    if (scale >= 0 && adjusted >= -6) {
      appendPlain(sb, coeff, scale);
      return sb.toString();
    }
    if (scientific) {
      sb.append(coeff.charAt(0));
      if (coeff.length() > 1) {
        sb.append('.').append(coeff, 1, coeff.length());
      }
    } else {
      int sig = (int) (adjusted % 3);
      if (sig < 0) {
        sig += 3;
      }
      adjusted -= sig;
      sig++;
      if (signum() == 0) {
        if (sig == 1) {
          sb.append('0');
        } else if (sig == 2) {
          sb.append("0.00");
          adjusted += 3;
        } else {
          sb.append("0.0");
          adjusted += 3;
        }
      } else if (sig >= coeff.length()) {
        sb.append(coeff);
        for (int i = coeff.length(); i < sig; i++) {
          sb.append('0');
        }
      } else {
        sb.append(coeff, 0, sig).append('.').append(coeff, sig, coeff.length());
      }
    }
    if (adjusted != 0) {
      sb.append('E');
      if (adjusted > 0) {
        sb.append('+');
      }
      sb.append(adjusted);
    }
    return sb.toString();
  }

  private static void appendPlain(StringBuilder sb, String coeff, int scale) {
    if (scale == 0) {
      sb.append(coeff);
    } else if (coeff.length() > scale) {
      int point = coeff.length() - scale;
      sb.append(coeff, 0, point).append('.').append(coeff, point, coeff.length());
    } else {
      sb.append("0.");
      for (int i = coeff.length(); i < scale; i++) {
        sb.append('0');
      }
      sb.append(coeff);
    }
  }

  public String toPlainString() {
    // A text beyond the longest array is refused at once rather than grown toward it.
    long length = (long) precision() + 2 + Math.abs((long) scale);
    if (length > Integer.MAX_VALUE - 8) {
      throw new OutOfMemoryError("Requested array size exceeds VM limit");
    }
    if (scale >= 0) {
      StringBuilder sb = new StringBuilder();
      if (signum() < 0) {
        sb.append('-');
      }
      appendPlain(sb, intVal.abs().toString(), scale);
      return sb.toString();
    }
    if (signum() == 0) {
      return "0";
    }
    StringBuilder sb = new StringBuilder(intVal.toString());
    for (long i = scale; i < 0; i++) {
      sb.append('0');
    }
    return sb.toString();
  }

  // ---- conversions ----

  public BigInteger toBigInteger() {
    if (scale <= 0) {
      return scale == 0 || signum() == 0 ? intVal : intVal.multiply(tenPow(-(long) scale));
    }
    if ((long) precision() - scale <= 0) {
      return BigInteger.ZERO;
    }
    return intVal.divide(tenPow(scale));
  }

  public BigInteger toBigIntegerExact() {
    if (scale <= 0) {
      return toBigInteger();
    }
    BigInteger[] qr = intVal.divideAndRemainder(tenPow(scale));
    if (qr[1].signum != 0) {
      throw new ArithmeticException("Rounding necessary");
    }
    return qr[0];
  }

  public long longValue() {
    if (signum() == 0 || scale <= -64) {
      // 10^64 is a multiple of 2^64: nothing remains in the low 64 bits.
      return 0;
    }
    return toBigInteger().longValue();
  }

  /** The integer value, refusing a fraction or more than bits bits of two's complement. */
  private long exactValue(int bits) {
    if (signum() == 0) {
      return 0;
    }
    if ((long) precision() - scale > 20) {
      throw new ArithmeticException("Overflow");
    }
    BigInteger v = toBigIntegerExact();
    if (v.bitLength() >= bits) {
      throw new ArithmeticException("Overflow");
    }
    return v.longValue();
  }

  public long longValueExact() {
    return exactValue(64);
  }

  public int intValue() {
    return (int) longValue();
  }

  public int intValueExact() {
    return (int) exactValue(32);
  }

  public short shortValueExact() {
    return (short) exactValue(16);
  }

  public byte byteValueExact() {
    return (byte) exactValue(8);
  }

  public float floatValue() {
    if (scale == 0) {
      return intVal.floatValue();
    }
    return Float.parseFloat(toString());
  }

  public double doubleValue() {
    if (scale == 0) {
      return intVal.doubleValue();
    }
    return Double.parseDouble(toString());
  }

  public BigDecimal ulp() {
    return new BigDecimal(BigInteger.ONE, scale);
  }
}
