package java.lang;

/** The wrapper of a long value, and long conversions in every radix. */
public final class Long extends Number implements Comparable<Long> {
  public static final long MIN_VALUE = 0x8000000000000000L;
  public static final long MAX_VALUE = 0x7fffffffffffffffL;
  public static final int SIZE = 64;
  public static final int BYTES = SIZE / Byte.SIZE;

  @SuppressWarnings("unchecked")
  public static final Class<Long> TYPE = (Class<Long>) Class.getPrimitiveClass("long");

  private final long value;

  public Long(long value) {
    this.value = value;
  }

  public Long(String s) throws NumberFormatException {
    this.value = parseLong(s, 10);
  }

  /** The boxes of -128 to 127, shared by valueOf. */
  private static final class Cache {
    static final Long[] BOXES = new Long[256];

    static {
      for (int i = 0; i < BOXES.length; i++) {
        BOXES[i] = new Long(i - 128);
      }
    }
  }

  public static Long valueOf(long l) {
    if (l >= -128 && l <= 127) {
      return Cache.BOXES[(int) l + 128];
    }
    return new Long(l);
  }

  public static Long valueOf(String s, int radix) throws NumberFormatException {
    return valueOf(parseLong(s, radix));
  }

  public static Long valueOf(String s) throws NumberFormatException {
    return valueOf(parseLong(s, 10));
  }

  /** Digits of i in radix (10 when radix is out of range), with '-' when negative. */
  public static String toString(long i, int radix) {
    if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
      radix = 10;
    }
    char[] buf = new char[65];
    int at = buf.length;
    boolean negative = i < 0;
    if (!negative) {
      i = -i;
    }
    do {
      buf[--at] = Character.forDigit((int) -(i % radix), radix);
      i /= radix;
    } while (i != 0);
    if (negative) {
      buf[--at] = '-';
    }
    return new String(buf, at, buf.length - at);
  }

  public static String toString(long i) {
    return toString(i, 10);
  }

  public static String toUnsignedString(long i, int radix) {
    if (i >= 0) {
      return toString(i, radix);
    }
    if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
      radix = 10;
    }
    long quotient = divideUnsigned(i, radix);
    long rem = i - quotient * radix;
    return toString(quotient, radix) + Character.forDigit((int) rem, radix);
  }

  public static String toUnsignedString(long i) {
    return toUnsignedString(i, 10);
  }

  public static String toHexString(long i) {
    return toUnsignedString(i, 16);
  }

  public static String toOctalString(long i) {
    return toUnsignedString(i, 8);
  }

  public static String toBinaryString(long i) {
    return toUnsignedString(i, 2);
  }

  /**
   * Parses an optionally signed number in radix, accepting values from min to max (max may be
   * above Long.MAX_VALUE only as the unsigned long range, which parseUnsignedLong handles).
   */
  static long parse(String s, int radix, long min, long max) throws NumberFormatException {
    if (s == null) {
      throw new NumberFormatException("Cannot parse null string");
    }
    if (radix < Character.MIN_RADIX) {
      throw new NumberFormatException(
          "radix " + radix + " less than Character.MIN_RADIX");
    }
    if (radix > Character.MAX_RADIX) {
      throw new NumberFormatException(
          "radix " + radix + " greater than Character.MAX_RADIX");
    }
    int length = s.length();
    if (length == 0) {
      throw NumberFormatException.forInput(s, radix);
    }
    int i = 0;
    boolean negative = false;
    char first = s.charAt(0);
    if (first == '-' || first == '+') {
      negative = first == '-';
      if (length == 1) {
        throw NumberFormatException.forInput(s, radix);
      }
      i = 1;
    }
    // Accumulate negatively, so that the most negative value fits.
    long limit = negative ? min : -max;
    long result = 0;
    long multmin = limit / radix;
    for (; i < length; i++) {
      int digit = Character.digit(s.charAt(i), radix);
      if (digit < 0 || result < multmin) {
        throw NumberFormatException.forInput(s, radix);
      }
      result *= radix;
      if (result < limit + digit) {
        throw NumberFormatException.forInput(s, radix);
      }
      result -= digit;
    }
    return negative ? result : -result;
  }

  public static long parseLong(String s, int radix) throws NumberFormatException {
    return parse(s, radix, MIN_VALUE, MAX_VALUE);
  }

  public static long parseLong(String s) throws NumberFormatException {
    return parseLong(s, 10);
  }

  public static long parseUnsignedLong(String s, int radix) throws NumberFormatException {
    if (s == null) {
      throw new NumberFormatException("Cannot parse null string");
    }
    int length = s.length();
    if (length == 0) {
      throw NumberFormatException.forInput(s, radix);
    }
    if (s.charAt(0) == '-') {
      throw new NumberFormatException(
          "Illegal leading minus sign on unsigned string " + s + ".");
    }
    if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
      return parseLong(s, radix);
    }
    int i = s.charAt(0) == '+' ? 1 : 0;
    if (i == length) {
      throw NumberFormatException.forInput(s, radix);
    }
    long result = 0;
    for (; i < length; i++) {
      int digit = Character.digit(s.charAt(i), radix);
      if (digit < 0) {
        throw NumberFormatException.forInput(s, radix);
      }
      // result * radix + digit must stay below 2^64.
      long limit = divideUnsigned(-1L - digit, radix);
      if (compareUnsigned(result, limit) > 0) {
        throw new NumberFormatException(
            "String value " + s + " exceeds range of unsigned long.");
      }
      result = result * radix + digit;
    }
    return result;
  }

  public static long parseUnsignedLong(String s) throws NumberFormatException {
    return parseUnsignedLong(s, 10);
  }

  /** Decodes decimal, "0x"/"0X"/"#" hexadecimal and "0" octal numbers within min and max. */
  static long decode(String nm, long min, long max) throws NumberFormatException {
    if (nm.length() == 0) {
      throw new NumberFormatException("Zero length string");
    }
    int index = 0;
    boolean negative = false;
    char first = nm.charAt(0);
    if (first == '-' || first == '+') {
      negative = first == '-';
      index++;
    }
    int radix = 10;
    if (nm.startsWith("0x", index) || nm.startsWith("0X", index)) {
      index += 2;
      radix = 16;
    } else if (nm.startsWith("#", index)) {
      index++;
      radix = 16;
    } else if (nm.startsWith("0", index) && nm.length() > 1 + index) {
      index++;
      radix = 8;
    }
    if (nm.startsWith("-", index) || nm.startsWith("+", index)) {
      throw new NumberFormatException("Sign character in wrong position");
    }
    String digits = nm.substring(index);
    try {
      return parse(negative ? "-" + digits : digits, radix, min, max);
    } catch (NumberFormatException e) {
      // Only the magnitude can be out of range here; report the whole text.
      if (digits.length() > 0 && Character.digit(digits.charAt(0), radix) >= 0) {
        boolean allDigits = true;
        for (int i = 0; i < digits.length(); i++) {
          allDigits &= Character.digit(digits.charAt(i), radix) >= 0;
        }
        if (allDigits) {
          throw NumberFormatException.forInput(negative ? "-" + digits : digits, radix);
        }
      }
      throw e;
    }
  }

  public static Long decode(String nm) throws NumberFormatException {
    return valueOf(decode(nm, MIN_VALUE, MAX_VALUE));
  }

  public static Long getLong(String nm) {
    return getLong(nm, null);
  }

  public static Long getLong(String nm, long val) {
    Long result = getLong(nm, null);
    return result == null ? valueOf(val) : result;
  }

  public static Long getLong(String nm, Long val) {
    String v;
    try {
      v = System.getProperty(nm);
    } catch (IllegalArgumentException | NullPointerException e) {
      return val;
    }
    if (v != null) {
      try {
        return decode(v);
      } catch (NumberFormatException e) {
        return val;
      }
    }
    return val;
  }

  @Override
  public byte byteValue() {
    return (byte) value;
  }

  @Override
  public short shortValue() {
    return (short) value;
  }

  @Override
  public int intValue() {
    return (int) value;
  }

  @Override
  public long longValue() {
    return value;
  }

  @Override
  public float floatValue() {
    return value;
  }

  @Override
  public double doubleValue() {
    return value;
  }

  @Override
  public String toString() {
    return toString(value);
  }

  @Override
  public int hashCode() {
    return hashCode(value);
  }

  public static int hashCode(long value) {
    return (int) (value ^ (value >>> 32));
  }

  @Override
  public boolean equals(Object obj) {
    return obj instanceof Long && value == ((Long) obj).value;
  }

  @Override
  public int compareTo(Long anotherLong) {
    return compare(value, anotherLong.value);
  }

  public static int compare(long x, long y) {
    return x < y ? -1 : (x == y ? 0 : 1);
  }

  public static int compareUnsigned(long x, long y) {
    return compare(x + MIN_VALUE, y + MIN_VALUE);
  }

  public static long divideUnsigned(long dividend, long divisor) {
    if (divisor < 0) {
      return compareUnsigned(dividend, divisor) < 0 ? 0 : 1;
    }
    if (dividend >= 0) {
      return dividend / divisor;
    }
    long quotient = ((dividend >>> 1) / divisor) << 1;
    long rem = dividend - quotient * divisor;
    return quotient + (compareUnsigned(rem, divisor) >= 0 ? 1 : 0);
  }

  public static long remainderUnsigned(long dividend, long divisor) {
    return dividend - divideUnsigned(dividend, divisor) * divisor;
  }

  public static long highestOneBit(long i) {
    return i == 0 ? 0 : MIN_VALUE >>> numberOfLeadingZeros(i);
  }

  public static long lowestOneBit(long i) {
    return i & -i;
  }

  public static int numberOfLeadingZeros(long i) {
    int high = (int) (i >>> 32);
    return high != 0 ? Integer.numberOfLeadingZeros(high)
                     : 32 + Integer.numberOfLeadingZeros((int) i);
  }

  public static int numberOfTrailingZeros(long i) {
    int low = (int) i;
    return low != 0 ? Integer.numberOfTrailingZeros(low)
                    : 32 + Integer.numberOfTrailingZeros((int) (i >>> 32));
  }

  public static int bitCount(long i) {
    return Integer.bitCount((int) i) + Integer.bitCount((int) (i >>> 32));
  }

  public static long rotateLeft(long i, int distance) {
    return (i << distance) | (i >>> -distance);
  }

  public static long rotateRight(long i, int distance) {
    return (i >>> distance) | (i << -distance);
  }

  public static long reverse(long i) {
    return ((long) Integer.reverse((int) i) << 32) | (Integer.reverse((int) (i >>> 32)) & 0xffffffffL);
  }

  public static int signum(long i) {
    return (int) ((i >> 63) | (-i >>> 63));
  }

  public static long reverseBytes(long i) {
    return ((long) Integer.reverseBytes((int) i) << 32)
        | (Integer.reverseBytes((int) (i >>> 32)) & 0xffffffffL);
  }

  public static long sum(long a, long b) {
    return a + b;
  }

  public static long max(long a, long b) {
    return Math.max(a, b);
  }

  public static long min(long a, long b) {
    return Math.min(a, b);
  }
}
