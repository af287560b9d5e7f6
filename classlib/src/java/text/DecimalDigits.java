package java.text;

import java.math.BigDecimal;
import java.math.BigInteger;
import java.math.RoundingMode;

/**
 * A non-negative decimal number as significant digits: the value is 0.d1d2...dn times ten to
 * the power decimalAt, with no leading and no trailing zeros (zero has no digits). A double
 * keeps the shortest digits Double.toString prints, and its exact binary value decides a
 * rounding that falls halfway between two of those digits' neighbours.
 */
final class DecimalDigits {
  char[] digits = new char[20];
  int count;
  int decimalAt;
  /** The exact value of a double whose digits are not exact; null when they are. */
  private BigDecimal exact;
  /** Whether the digits are an integral double's, which java rounds up when halfway. */
  private boolean integerRoad;

  /** Digits as appended by a parse, kept with their trailing zeros. */
  DecimalDigits() {}

  static DecimalDigits ofDouble(double abs) {
    DecimalDigits d = new DecimalDigits();
    if (abs == 0) {
      return d;
    }
    String s = Double.toString(abs);
    int e = s.indexOf('E');
    int exponent = 0;
    String mantissa = s;
    if (e >= 0) {
      exponent = Integer.parseInt(s.substring(e + 1));
      mantissa = s.substring(0, e);
    }
    int dot = mantissa.indexOf('.');
    String intPart = mantissa.substring(0, dot);
    String all = intPart + mantissa.substring(dot + 1);
    d.setDigits(all, intPart.length() + exponent);
    // java converts an integer below 2^63 by a shorter road that does not tell its digits
    // exact: a halfway digit then rounds up in every half mode.
    d.integerRoad = abs < 0x1p63 && abs == Math.rint(abs);
    BigDecimal exactValue = new BigDecimal(abs);
    if (exactValue.compareTo(d.value()) != 0) {
      d.exact = exactValue;
    }
    return d;
  }

  /** The digits of an unsigned magnitude written in decimal, with a power of ten scale. */
  static DecimalDigits ofText(String magnitude, int scale) {
    DecimalDigits d = new DecimalDigits();
    d.setDigits(magnitude, magnitude.length() - scale);
    return d;
  }

  static DecimalDigits ofLong(long value) {
    String s = Long.toString(value);
    if (value < 0) {
      s = s.substring(1);
    }
    return ofText(s, 0);
  }

  static DecimalDigits ofBigDecimal(BigDecimal abs) {
    return ofText(abs.unscaledValue().abs().toString(), abs.scale());
  }

  static DecimalDigits ofBigInteger(BigInteger abs) {
    return ofText(abs.abs().toString(), 0);
  }

  /** Sets the digits from text, leading and trailing zeros dropped, the point after pointAt. */
  private void setDigits(String all, int pointAt) {
    int start = 0;
    while (start < all.length() && all.charAt(start) == '0') {
      start++;
      pointAt--;
    }
    int end = all.length();
    while (end > start && all.charAt(end - 1) == '0') {
      end--;
    }
    count = end - start;
    digits = new char[Math.max(count, 1)];
    all.getChars(start, end, digits, 0);
    decimalAt = count == 0 ? 0 : pointAt;
  }

  boolean isZero() {
    return count == 0;
  }

  void append(char digit) {
    if (count == digits.length) {
      char[] grown = new char[count * 2 + 1];
      System.arraycopy(digits, 0, grown, 0, count);
      digits = grown;
    }
    digits[count++] = digit;
  }

  /** The value of the digits, exactly. */
  BigDecimal value() {
    if (count == 0) {
      return BigDecimal.valueOf(0, -decimalAt);
    }
    return new BigDecimal(new BigInteger(new String(digits, 0, count)), count - decimalAt);
  }

  /**
   * Rounds to maximum digits: fraction digits when fixed, significant digits otherwise (zero
   * significant digits keeps them all). A fixed rounding of a number whose first digit lies
   * beyond the kept ones gives zero whatever the mode, as java's does.
   */
  void round(int maximum, boolean fixed, RoundingMode mode, boolean negative) {
    if (count == 0) {
      return;
    }
    if (fixed) {
      if (-decimalAt > maximum) {
        count = 0;
        decimalAt = 0;
        return;
      }
      if (-decimalAt == maximum) {
        if (roundsUp(0, mode, negative)) {
          digits[0] = '1';
          count = 1;
          decimalAt++;
        } else {
          count = 0;
          decimalAt = 0;
        }
        return;
      }
      roundAt(decimalAt + maximum, mode, negative);
    } else if (maximum > 0) {
      roundAt(maximum, mode, negative);
    }
  }

  private void roundAt(int keep, RoundingMode mode, boolean negative) {
    if (keep >= count) {
      return;
    }
    if (roundsUp(keep, mode, negative)) {
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9') {
        i--;
      }
      if (i < 0) {
        digits[0] = '1';
        count = 1;
        decimalAt++;
        return;
      }
      digits[i]++;
      count = i + 1;
    } else {
      count = keep;
      while (count > 0 && digits[count - 1] == '0') {
        count--;
      }
      if (count == 0) {
        decimalAt = 0;
      }
    }
  }

  /** Whether dropping the digits from index first on rounds the kept ones up. */
  private boolean roundsUp(int first, RoundingMode mode, boolean negative) {
    switch (mode) {
      case UP:
        return true;
      case DOWN:
        return false;
      case CEILING:
        return !negative;
      case FLOOR:
        return negative;
      case UNNECESSARY:
        throw new ArithmeticException(
            "Rounding needed with the rounding mode being set to RoundingMode.UNNECESSARY");
      default:
        break;
    }
    char c = digits[first];
    if (c != '5') {
      return c > '5';
    }
    if (first < count - 1 || integerRoad) {
      return true;
    }
    if (exact != null) {
      int cmp = exact.compareTo(value());
      if (cmp != 0) {
        return cmp > 0;
      }
    }
    switch (mode) {
      case HALF_UP:
        return true;
      case HALF_DOWN:
        return false;
      default:
        return first > 0 && (digits[first - 1] - '0') % 2 == 1;
    }
  }

  /** Drops trailing zeros (a parse keeps them for a BigDecimal's scale). */
  private int significant() {
    int n = count;
    while (n > 0 && digits[n - 1] == '0') {
      n--;
    }
    return n;
  }

  private static final String LONG_MIN_DIGITS = "9223372036854775808";

  /** Whether the parsed digits, with their sign, are a long (negative zero only if ignored). */
  boolean fitsIntoLong(boolean positive, boolean ignoreNegativeZero) {
    int n = significant();
    if (n == 0) {
      return positive || ignoreNegativeZero;
    }
    if (decimalAt < n || decimalAt > 19) {
      return false;
    }
    if (decimalAt < 19) {
      return true;
    }
    for (int i = 0; i < n; i++) {
      char max = LONG_MIN_DIGITS.charAt(i);
      if (digits[i] > max) {
        return false;
      }
      if (digits[i] < max) {
        return true;
      }
    }
    if (n < decimalAt) {
      return true;
    }
    return !positive;
  }

  long getLong() {
    int n = significant();
    if (n == 0) {
      return 0;
    }
    if (decimalAt == 19 && n == 19 && new String(digits, 0, 19).equals(LONG_MIN_DIGITS)) {
      return Long.MIN_VALUE;
    }
    long v = 0;
    for (int i = 0; i < decimalAt; i++) {
      v = v * 10 + (i < n ? digits[i] - '0' : 0);
    }
    return v;
  }

  double getDouble() {
    int n = significant();
    if (n == 0) {
      return 0.0;
    }
    return Double.parseDouble("." + new String(digits, 0, n) + "E" + decimalAt);
  }

  BigDecimal getBigDecimal() {
    if (count == 0) {
      return BigDecimal.valueOf(0, -decimalAt);
    }
    long scale = (long) count - decimalAt;
    if (scale > Integer.MAX_VALUE || scale < Integer.MIN_VALUE) {
      return scale > 0 ? BigDecimal.ZERO : new BigDecimal(Double.toString(getDouble()));
    }
    return new BigDecimal(new BigInteger(new String(digits, 0, count)), (int) scale);
  }
}
