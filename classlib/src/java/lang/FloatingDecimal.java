package java.lang;

/**
 * The decimal text of float and double values and the parsing of decimal and hexadecimal
 * floating-point text, both exact.
 *
 * Printing chooses, among the decimals that round back to the value, those with the fewest
 * significant digits (but considering two digits when one would do), and among them the one
 * nearest the value, an even last digit on a tie; whole numbers from 2^precision up to 2^63
 * print their exact digits rounded by the size of their last unit instead, as the platform
 * does. The digits come from exact arithmetic on the
 * value's rounding interval: the interval is inclusive when the significand is even, because
 * round-half-even parsing then maps its end points to the value too.
 *
 * Parsing rounds the exact value of the text to nearest, ties to even, directly in the target
 * precision (a float is never rounded through a double).
 */
final class FloatingDecimal {
  private FloatingDecimal() {}

  private static final int DOUBLE_PRECISION = 53;
  private static final int DOUBLE_MIN_UNIT = -1074;
  private static final int FLOAT_PRECISION = 24;
  private static final int FLOAT_MIN_UNIT = -149;

  /** Significant digits kept from a very long decimal text; the rest become one sticky digit. */
  private static final int MAX_DECIMAL_DIGITS = 800;
  private static final int MAX_HEX_DIGITS = 300;

  static String toJavaFormat(double d) {
    if (d != d) {
      return "NaN";
    }
    if (d == Double.POSITIVE_INFINITY) {
      return "Infinity";
    }
    if (d == Double.NEGATIVE_INFINITY) {
      return "-Infinity";
    }
    long bits = Double.doubleToRawLongBits(d);
    boolean negative = bits < 0;
    int biased = (int) (bits >>> 52) & 0x7ff;
    long fraction = bits & 0xfffffffffffffL;
    if (biased == 0 && fraction == 0) {
      return negative ? "-0.0" : "0.0";
    }
    long f = biased == 0 ? fraction : fraction | (1L << 52);
    int e = biased == 0 ? DOUBLE_MIN_UNIT : biased - 1075;
    if (e > 0 && e <= 63 - DOUBLE_PRECISION) {
      return format(negative, wholeNumber(f << e, e));
    }
    boolean lowerGapHalf = fraction == 0 && biased > 1;
    return format(negative, shortest(f, e, lowerGapHalf));
  }

  static String toJavaFormat(float v) {
    if (v != v) {
      return "NaN";
    }
    if (v == Float.POSITIVE_INFINITY) {
      return "Infinity";
    }
    if (v == Float.NEGATIVE_INFINITY) {
      return "-Infinity";
    }
    int bits = Float.floatToRawIntBits(v);
    boolean negative = bits < 0;
    int biased = (bits >>> 23) & 0xff;
    int fraction = bits & 0x7fffff;
    if (biased == 0 && fraction == 0) {
      return negative ? "-0.0" : "0.0";
    }
    long f = biased == 0 ? fraction : fraction | (1 << 23);
    int e = biased == 0 ? FLOAT_MIN_UNIT : biased - 150;
    if (e > 0 && e <= 63 - FLOAT_PRECISION) {
      return format(negative, wholeNumber(f << e, e));
    }
    boolean lowerGapHalf = fraction == 0 && biased > 1;
    return format(negative, shortest(f, e, lowerGapHalf));
  }

  /**
   * The hexadecimal text of a double: "0x1." and the fraction's hex digits (trailing zeros
   * dropped, at least one) and "p" and the exponent for normal values, "0x0." ... "p-1022"
   * for subnormal ones.
   */
  static String toHexString(double d) {
    if (d != d) {
      return "NaN";
    }
    if (d == Double.POSITIVE_INFINITY) {
      return "Infinity";
    }
    if (d == Double.NEGATIVE_INFINITY) {
      return "-Infinity";
    }
    long bits = Double.doubleToRawLongBits(d);
    int biased = (int) (bits >>> 52) & 0x7ff;
    long fraction = bits & 0xfffffffffffffL;
    String sign = bits < 0 ? "-" : "";
    if (biased == 0 && fraction == 0) {
      return sign + "0x0.0p0";
    }
    return hex(sign, biased != 0, fraction, 13, biased == 0 ? -1022 : biased - 1023);
  }

  /** The same for a float: normal values as their double, subnormal ones with "p-126". */
  static String toHexString(float f) {
    int bits = Float.floatToRawIntBits(f);
    int biased = (bits >>> 23) & 0xff;
    int fraction = bits & 0x7fffff;
    if (biased != 0 || fraction == 0 || f != f) {
      return toHexString((double) f);
    }
    return hex(bits < 0 ? "-" : "", false, (long) fraction << 29, 13, -126);
  }

  private static String hex(String sign, boolean normal, long fraction, int digits,
      int exponent) {
    StringBuilder sb = new StringBuilder(24).append(sign).append(normal ? "0x1." : "0x0.");
    char[] hexDigits = new char[digits];
    for (int i = digits - 1; i >= 0; i--) {
      hexDigits[i] = Character.forDigit((int) (fraction & 0xf), 16);
      fraction >>>= 4;
    }
    int n = digits;
    while (n > 1 && hexDigits[n - 1] == '0') {
      n--;
    }
    return sb.append(hexDigits, 0, n).append('p').append(exponent).toString();
  }

  /** Decimal digits and the exponent k with value = 0.digits * 10^k. */
  private static final class Digits {
    final long digits;
    final int count;
    final int k;

    Digits(long digits, int count, int k) {
      this.digits = digits;
      this.count = count;
      this.k = k;
    }
  }

  /**
   * The digits of a whole number below 2^63 whose last `unit` bits lie below its precision, as
   * the platform prints it: the exact decimal digits of the value, rounded (half up) to drop
   * the d lowest, d the largest with 10^d <= 2^(unit - 2), so possibly more digits than the
   * shortest text (2^31 as a float prints as 2.14748365E9, not 2.1474836E9). The dropped part is
   * never exactly half: 2^(d + 1) divides the value but not 5 * 10^(d - 1).
   */
  private static Digits wholeNumber(long value, int unit) {
    long scale = 1;
    int dropped = 0;
    if (unit >= 2) {
      long limit = 1L << (unit - 2);
      while (scale <= limit / 10) {
        scale *= 10;
        dropped++;
      }
    }
    long digits = value / scale;
    if (dropped > 0 && value % scale >= scale / 2) {
      digits++;
    }
    int count = 1;
    for (long t = digits; t >= 10; t /= 10) {
      count++;
    }
    int k = count + dropped;
    while (count > 1 && digits % 10 == 0) {
      digits /= 10;
      count--;
    }
    return new Digits(digits, count, k);
  }

  /**
   * The digits of f * 2^e. r / s is the value scaled by 10^-k into [0.1, 1), and mMinus / s and
   * mPlus / s are the distances from it to the ends of its rounding interval, all as exact
   * natural numbers.
   */
  private static Digits shortest(long f, int e, boolean lowerGapHalf) {
    boolean even = (f & 1) == 0;
    BigNat r;
    BigNat s;
    BigNat mPlus;
    BigNat mMinus;
    if (e >= 0) {
      BigNat be = BigNat.of(1).shl(e);
      if (!lowerGapHalf) {
        r = BigNat.of(f).shl(e + 1);
        s = BigNat.of(2);
        mPlus = be;
        mMinus = be;
      } else {
        r = BigNat.of(f).shl(e + 2);
        s = BigNat.of(4);
        mPlus = be.shl(1);
        mMinus = be;
      }
    } else if (!lowerGapHalf) {
      r = BigNat.of(f).shl(1);
      s = BigNat.of(1).shl(1 - e);
      mPlus = BigNat.of(1);
      mMinus = mPlus;
    } else {
      r = BigNat.of(f).shl(2);
      s = BigNat.of(1).shl(2 - e);
      mPlus = BigNat.of(2);
      mMinus = BigNat.of(1);
    }
    int bitLength = 64 - Long.numberOfLeadingZeros(f);
    int k = (int) Math.ceil((bitLength + e - 1) * 0.30102999566398114 - 1e-10);
    if (k >= 0) {
      s = s.mulPow10(k);
    } else {
      r = r.mulPow10(-k);
      mPlus = mPlus.mulPow10(-k);
      mMinus = mMinus.mulPow10(-k);
    }
    // Fix the estimate: the high end of the interval must lie in [0.1, 1) after scaling.
    while (true) {
      int high = r.add(mPlus).compareTo(s);
      if (even ? high >= 0 : high > 0) {
        s = s.mulSmall(10);
        k++;
        continue;
      }
      int low = r.add(mPlus).mulSmall(10).compareTo(s);
      if (even ? low < 0 : low <= 0) {
        r = r.mulSmall(10);
        mPlus = mPlus.mulSmall(10);
        mMinus = mMinus.mulSmall(10);
        k--;
        continue;
      }
      break;
    }
    BigNat r0 = r;
    BigNat mPlus0 = mPlus;
    BigNat mMinus0 = mMinus;
    long digits = 0;
    int count = 0;
    while (true) {
      r = r.mulSmall(10);
      mPlus = mPlus.mulSmall(10);
      mMinus = mMinus.mulSmall(10);
      int d = 0;
      while (r.compareTo(s) >= 0) {
        r = r.sub(s);
        d++;
      }
      int lowCmp = r.compareTo(mMinus);
      int highCmp = r.add(mPlus).compareTo(s);
      boolean lowIn = even ? lowCmp <= 0 : lowCmp < 0;
      boolean highIn = even ? highCmp >= 0 : highCmp > 0;
      count++;
      if (!lowIn && !highIn) {
        digits = digits * 10 + d;
        continue;
      }
      digits = digits * 10 + pick(d, lowIn, highIn, r, s);
      break;
    }
    if (count == 1) {
      // One digit distinguishes the value; the nearest of the two-digit decimals may be closer.
      // Those digits start at the value's own first digit, which may lie one place lower than
      // the rounded-up single digit did.
      r = r0;
      mPlus = mPlus0;
      mMinus = mMinus0;
      if (r.mulSmall(10).compareTo(s) < 0) {
        r = r.mulSmall(10);
        mPlus = mPlus.mulSmall(10);
        mMinus = mMinus.mulSmall(10);
        k--;
      }
      r = r.mulSmall(10);
      mPlus = mPlus.mulSmall(100);
      mMinus = mMinus.mulSmall(100);
      int d1 = 0;
      while (r.compareTo(s) >= 0) {
        r = r.sub(s);
        d1++;
      }
      r = r.mulSmall(10);
      int d2 = 0;
      while (r.compareTo(s) >= 0) {
        r = r.sub(s);
        d2++;
      }
      int lowCmp = r.compareTo(mMinus);
      int highCmp = r.add(mPlus).compareTo(s);
      boolean lowIn = even ? lowCmp <= 0 : lowCmp < 0;
      boolean highIn = even ? highCmp >= 0 : highCmp > 0;
      digits = d1 * 10 + pick(d2, lowIn, highIn, r, s);
      count = 2;
    }
    // A last digit rounded up to ten carries into the digits above it.
    long limit = 1;
    for (int i = 0; i < count; i++) {
      limit *= 10;
    }
    if (digits == limit) {
      digits = 1;
      count = 1;
      k++;
    }
    while (count > 1 && digits % 10 == 0) {
      digits /= 10;
      count--;
    }
    return new Digits(digits, count, k);
  }

  /**
   * The last digit: d when only its lower candidate is in the interval, d + 1 when only the
   * upper one is, else the nearer of the two (the remainder r against half of s), even on a tie.
   */
  private static int pick(int d, boolean lowIn, boolean highIn, BigNat r, BigNat s) {
    if (lowIn && !highIn) {
      return d;
    }
    if (highIn && !lowIn) {
      return d + 1;
    }
    int c = r.shl(1).compareTo(s);
    if (c < 0) {
      return d;
    }
    if (c > 0) {
      return d + 1;
    }
    return (d & 1) == 0 ? d : d + 1;
  }

  /** Plain notation from 10^-3 up to (not including) 10^7, else computerized scientific. */
  private static String format(boolean negative, Digits dg) {
    int n = dg.count;
    char[] digits = new char[n];
    long rest = dg.digits;
    for (int i = n - 1; i >= 0; i--) {
      digits[i] = (char) ('0' + rest % 10);
      rest /= 10;
    }
    int exponent = dg.k - 1;
    StringBuilder sb = new StringBuilder(26);
    if (negative) {
      sb.append('-');
    }
    if (exponent >= -3 && exponent < 7) {
      if (exponent < 0) {
        sb.append("0.");
        for (int i = -1; i > exponent; i--) {
          sb.append('0');
        }
        sb.append(digits, 0, n);
      } else {
        for (int i = 0; i <= exponent; i++) {
          sb.append(i < n ? digits[i] : '0');
        }
        sb.append('.');
        if (n > exponent + 1) {
          sb.append(digits, exponent + 1, n - exponent - 1);
        } else {
          sb.append('0');
        }
      }
    } else {
      sb.append(digits[0]).append('.');
      if (n > 1) {
        sb.append(digits, 1, n - 1);
      } else {
        sb.append('0');
      }
      sb.append('E').append(exponent);
    }
    return sb.toString();
  }

  static double parseDouble(String in) {
    long bits = parse(in, DOUBLE_PRECISION, DOUBLE_MIN_UNIT);
    return Double.longBitsToDouble(bits);
  }

  static float parseFloat(String in) {
    long bits = parse(in, FLOAT_PRECISION, FLOAT_MIN_UNIT);
    return Float.intBitsToFloat((int) bits);
  }

  /** java names the text without its surrounding white space. */
  private static NumberFormatException malformed(String in) {
    return new NumberFormatException("For input string: \"" + in.trim() + "\"");
  }

  /**
   * The bits of the text's value rounded to a float (precision 24) or a double (53). The sign
   * bit sits in bit 31 or bit 63 of the answer.
   */
  private static long parse(String in, int precision, int minUnit) {
    String s = in.trim();
    int length = s.length();
    if (length == 0) {
      throw new NumberFormatException("empty String");
    }
    boolean isDouble = precision == DOUBLE_PRECISION;
    long signBit = isDouble ? 1L << 63 : 1L << 31;
    long infinity = isDouble ? 0x7ff0000000000000L : 0x7f800000L;
    long nan = isDouble ? 0x7ff8000000000000L : 0x7fc00000L;
    int i = 0;
    boolean negative = false;
    char c = s.charAt(0);
    if (c == '-' || c == '+') {
      negative = c == '-';
      i++;
    }
    long sign = negative ? signBit : 0;
    if (s.startsWith("NaN", i) && i + 3 == length) {
      return nan;
    }
    if (s.startsWith("Infinity", i) && i + 8 == length) {
      return sign | infinity;
    }
    // An optional type suffix ends the text.
    int end = length;
    if (end > i && "fFdD".indexOf(s.charAt(end - 1)) >= 0) {
      end--;
    }
    if (end - i > 1 && s.charAt(i) == '0' && (s.charAt(i + 1) == 'x' || s.charAt(i + 1) == 'X')) {
      return sign | parseHex(s, i + 2, end, in, precision, minUnit, infinity);
    }
    // Decimal significand: digits with at most one point, at least one digit.
    StringBuilder significant = new StringBuilder();
    int scale = 0;
    boolean anyDigit = false;
    boolean point = false;
    boolean droppedNonZero = false;
    for (; i < end; i++) {
      c = s.charAt(i);
      if (c >= '0' && c <= '9') {
        anyDigit = true;
        if (significant.length() == 0 && c == '0') {
          if (point) {
            scale--;
          }
          continue;
        }
        if (significant.length() < MAX_DECIMAL_DIGITS) {
          significant.append(c);
          if (point) {
            scale--;
          }
        } else {
          droppedNonZero |= c != '0';
          if (!point) {
            scale++;
          }
        }
      } else if (c == '.') {
        if (point) {
          throw new NumberFormatException("multiple points");
        }
        point = true;
      } else {
        break;
      }
    }
    if (!anyDigit) {
      throw malformed(in);
    }
    long exponent = 0;
    if (i < end) {
      c = s.charAt(i);
      if (c != 'e' && c != 'E') {
        throw malformed(in);
      }
      exponent = parseExponent(s, i + 1, end, in);
    }
    if (significant.length() == 0) {
      return sign;
    }
    if (droppedNonZero) {
      significant.append('1');
      scale--;
    }
    int nd = significant.length();
    long decimalExponent = exponent + scale;
    // Values of at least 10^(nd + E - 1) overflow; below 10^(nd + E) they vanish.
    long magnitude = nd + decimalExponent;
    if (magnitude - 1 >= (isDouble ? 309 : 39)) {
      return sign | infinity;
    }
    if (magnitude < (isDouble ? -324 : -46)) {
      return sign;
    }
    int e10 = (int) decimalExponent;
    if (nd <= (isDouble ? 15 : 7) && Math.abs(e10) <= (isDouble ? 22 : 10)) {
      // Both operands are exact, so the one operation rounds once, correctly.
      long whole = Long.parseLong(significant.toString());
      if (isDouble) {
        double v = whole;
        double p = 1;
        for (int k = Math.abs(e10); k > 0; k--) {
          p *= 10;
        }
        v = e10 >= 0 ? v * p : v / p;
        return sign | Double.doubleToRawLongBits(v);
      }
      float v = whole;
      float p = 1;
      for (int k = Math.abs(e10); k > 0; k--) {
        p *= 10;
      }
      v = e10 >= 0 ? v * p : v / p;
      return sign | Float.floatToRawIntBits(v);
    }
    BigNat digits = BigNat.of(0);
    for (int k = 0; k < nd; k += 9) {
      int chunkEnd = Math.min(nd, k + 9);
      int chunk = Integer.parseInt(significant.substring(k, chunkEnd));
      digits = digits.mulPow10(chunkEnd - k).add(BigNat.of(chunk));
    }
    BigNat num = e10 >= 0 ? digits.mulPow10(e10) : digits;
    BigNat den = e10 >= 0 ? BigNat.of(1) : BigNat.pow10(-e10);
    return sign | round(num, den, precision, minUnit, infinity);
  }

  /** A decimal exponent with its optional sign; huge ones saturate. */
  private static long parseExponent(String s, int i, int end, String in) {
    boolean negative = false;
    if (i < end && (s.charAt(i) == '+' || s.charAt(i) == '-')) {
      negative = s.charAt(i) == '-';
      i++;
    }
    if (i >= end) {
      throw malformed(in);
    }
    long value = 0;
    for (; i < end; i++) {
      char c = s.charAt(i);
      if (c < '0' || c > '9') {
        throw malformed(in);
      }
      if (value < 1000000000L) {
        value = value * 10 + (c - '0');
      }
    }
    return negative ? -value : value;
  }

  private static int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
      return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
      return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
      return c - 'A' + 10;
    }
    return -1;
  }

  /** "0x" hex digits, an optional point and more, then the binary exponent "p" that must come. */
  private static long parseHex(String s, int i, int end, String in, int precision, int minUnit,
      long infinity) {
    BigNat value = BigNat.of(0);
    int kept = 0;
    long binaryScale = 0;
    boolean anyDigit = false;
    boolean point = false;
    boolean droppedNonZero = false;
    for (; i < end; i++) {
      char c = s.charAt(i);
      int d = hexDigit(c);
      if (d >= 0) {
        anyDigit = true;
        if (kept == 0 && d == 0) {
          if (point) {
            binaryScale -= 4;
          }
          continue;
        }
        if (kept < MAX_HEX_DIGITS) {
          value = value.shl(4).add(BigNat.of(d));
          kept++;
          if (point) {
            binaryScale -= 4;
          }
        } else {
          droppedNonZero |= d != 0;
          if (!point) {
            binaryScale += 4;
          }
        }
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    if (!anyDigit || i >= end || (s.charAt(i) != 'p' && s.charAt(i) != 'P')) {
      throw malformed(in);
    }
    long exponent = parseExponent(s, i + 1, end, in);
    if (value.isZero()) {
      return 0;
    }
    if (droppedNonZero) {
      value = value.shl(1).add(BigNat.of(1));
      binaryScale--;
    }
    long e2 = exponent + binaryScale;
    long magnitude = e2 + value.bitLength();
    if (magnitude > 2000) {
      return infinity;
    }
    if (magnitude < -2000) {
      return 0;
    }
    int shift = (int) e2;
    BigNat num = shift >= 0 ? value.shl(shift) : value;
    BigNat den = shift >= 0 ? BigNat.of(1) : BigNat.of(1).shl(-shift);
    return round(num, den, precision, minUnit, infinity);
  }

  /**
   * The bits of num / den rounded to nearest, ties to even: the unit of the last place is
   * 2^(floor(log2 value) - precision + 1), but never below 2^minUnit (subnormal values).
   */
  private static long round(BigNat num, BigNat den, int precision, int minUnit, long infinity) {
    int t = num.bitLength() - den.bitLength();
    boolean atLeast = t >= 0 ? num.compareTo(den.shl(t)) >= 0 : num.shl(-t).compareTo(den) >= 0;
    int log2 = atLeast ? t : t - 1;
    if (log2 > -minUnit - precision + 2) {
      return infinity;
    }
    int unit = Math.max(log2 - precision + 1, minUnit);
    BigNat n = unit >= 0 ? num : num.shl(-unit);
    BigNat d = unit >= 0 ? den.shl(unit) : den;
    BigNat[] rem = new BigNat[1];
    long m = n.divide(d, rem);
    int c = rem[0].shl(1).compareTo(d);
    if (c > 0 || (c == 0 && (m & 1) != 0)) {
      m++;
    }
    long bits = ((long) (unit - minUnit) << (precision - 1)) + m;
    return bits >= infinity ? infinity : bits;
  }
}
