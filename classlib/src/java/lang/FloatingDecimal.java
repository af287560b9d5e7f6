package java.lang;

/**
 * Temporary: decimal text of float and double values until the exact conversions arrive. It
 * prints special values, zeros and integral values below 10^7 exactly as Double.toString does,
 * and other values with up to 17 (double) or 9 (float) significant digits, not the shortest
 * uniquely distinguishing ones; parsing accumulates decimal digits in double arithmetic and is
 * not correctly rounded for long mantissas.
 */
final class FloatingDecimal {
  private FloatingDecimal() {}

  static String toJavaFormat(double d, int maxDigits) {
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
    StringBuilder sb = new StringBuilder(26);
    if (bits < 0) {
      sb.append('-');
      d = -d;
    }
    if (d == 0) {
      return sb.append("0.0").toString();
    }
    if (d < 1e7 && d == (long) d) {
      return sb.append((long) d).append(".0").toString();
    }
    int exponent = 0;
    while (d >= 10) {
      d /= 10;
      exponent++;
    }
    while (d < 1) {
      d *= 10;
      exponent--;
    }
    char[] digits = new char[maxDigits];
    for (int i = 0; i < maxDigits; i++) {
      int digit = (int) d;
      if (digit > 9) {
        digit = 9;
      }
      digits[i] = (char) ('0' + digit);
      d = (d - digit) * 10;
    }
    int n = maxDigits;
    while (n > 1 && digits[n - 1] == '0') {
      n--;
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

  static double parse(String in) throws NumberFormatException {
    String s = in.trim();
    int length = s.length();
    int i = 0;
    boolean negative = false;
    if (length > 0 && (s.charAt(0) == '-' || s.charAt(0) == '+')) {
      negative = s.charAt(0) == '-';
      i++;
    }
    if (s.startsWith("NaN", i) && i + 3 == length) {
      return Double.NaN;
    }
    if (s.startsWith("Infinity", i) && i + 8 == length) {
      return negative ? Double.NEGATIVE_INFINITY : Double.POSITIVE_INFINITY;
    }
    if (length > i && "fFdD".indexOf(s.charAt(length - 1)) >= 0) {
      length--;
    }
    double value = 0;
    int scale = 0;
    boolean digits = false;
    boolean point = false;
    for (; i < length; i++) {
      char c = s.charAt(i);
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (point) {
          scale--;
        }
        digits = true;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    if (!digits) {
      throw NumberFormatException.forInput(in);
    }
    if (i < length) {
      char c = s.charAt(i);
      if (c != 'e' && c != 'E') {
        throw NumberFormatException.forInput(in);
      }
      try {
        scale += Integer.parseInt(s.substring(i + 1, length));
      } catch (NumberFormatException e) {
        throw NumberFormatException.forInput(in);
      }
    }
    while (scale > 0 && value != Double.POSITIVE_INFINITY) {
      value *= 10;
      scale--;
    }
    while (scale < 0 && value != 0) {
      value /= 10;
      scale++;
    }
    return negative ? -value : value;
  }
}
