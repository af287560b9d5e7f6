package java.lang;

/** Basic numeric operations. */
public final class Math {
  public static final double E = 2.7182818284590452354;
  public static final double PI = 3.14159265358979323846;

  private static final double DEGREES_TO_RADIANS = PI / 180.0;
  private static final double RADIANS_TO_DEGREES = 180.0 / PI;

  private Math() {}

  public static double sin(double a) {
    return StrictMath.sin(a);
  }

  public static double cos(double a) {
    return StrictMath.cos(a);
  }

  public static double tan(double a) {
    return StrictMath.tan(a);
  }

  public static double asin(double a) {
    return StrictMath.asin(a);
  }

  public static double acos(double a) {
    return StrictMath.acos(a);
  }

  public static double atan(double a) {
    return StrictMath.atan(a);
  }

  public static double atan2(double y, double x) {
    return StrictMath.atan2(y, x);
  }

  public static double IEEEremainder(double f1, double f2) {
    return StrictMath.IEEEremainder(f1, f2);
  }

  public static double exp(double a) {
    return StrictMath.exp(a);
  }

  public static double log(double a) {
    return StrictMath.log(a);
  }

  public static double log10(double a) {
    return StrictMath.log10(a);
  }

  public static double sqrt(double a) {
    return StrictMath.sqrt(a);
  }

  public static double cbrt(double a) {
    return StrictMath.cbrt(a);
  }

  public static double pow(double a, double b) {
    return StrictMath.pow(a, b);
  }

  public static double hypot(double x, double y) {
    return StrictMath.hypot(x, y);
  }

  public static double toRadians(double angdeg) {
    return angdeg * DEGREES_TO_RADIANS;
  }

  public static double toDegrees(double angrad) {
    return angrad * RADIANS_TO_DEGREES;
  }

  private static final long SIGN_BIT = 0x8000000000000000L;

  /** The nearest integral value, even on ties. */
  public static double rint(double a) {
    double twoToThe52 = 4503599627370496.0;
    double sign = copySign(1.0, a);
    a = abs(a);
    if (a < twoToThe52) {
      a = (twoToThe52 + a) - twoToThe52;
    }
    return sign * a;
  }

  public static double floor(double a) {
    double r = truncate(a);
    return (r > a) ? r - 1.0 : r;
  }

  public static double ceil(double a) {
    double r = truncate(a);
    if (r < a) {
      r += 1.0;
    }
    return (r == 0 && a < 0) || (r == 0 && Double.doubleToRawLongBits(a) < 0) ? -0.0 : r;
  }

  /** a without its fraction, keeping the sign of zero; NaN and infinities unchanged. */
  private static double truncate(double a) {
    if (a != a || isLarge(a)) {
      return a;
    }
    double r = (double) (long) a;
    return r == 0 ? copySign(0.0, a) : r;
  }

  private static boolean isLarge(double a) {
    return abs(a) >= 4503599627370496.0;
  }

  public static int round(float a) {
    if (a != a) {
      return 0;
    }
    return (int) floor(a + 0.5d);
  }

  public static long round(double a) {
    if (a != a) {
      return 0;
    }
    if (isLarge(a)) {
      return (long) a;
    }
    double f = floor(a);
    return (long) f + ((a - f) >= 0.5 ? 1 : 0);
  }

  public static int abs(int a) {
    return a < 0 ? -a : a;
  }

  public static long abs(long a) {
    return a < 0 ? -a : a;
  }

  public static float abs(float a) {
    return Float.intBitsToFloat(Float.floatToRawIntBits(a) & 0x7fffffff);
  }

  public static double abs(double a) {
    return Double.longBitsToDouble(Double.doubleToRawLongBits(a) & ~SIGN_BIT);
  }

  public static int max(int a, int b) {
    return a >= b ? a : b;
  }

  public static long max(long a, long b) {
    return a >= b ? a : b;
  }

  public static float max(float a, float b) {
    if (a != a) {
      return a;
    }
    if (a == 0.0f && b == 0.0f && Float.floatToRawIntBits(a) < 0) {
      return b;
    }
    return a >= b ? a : b;
  }

  public static double max(double a, double b) {
    if (a != a) {
      return a;
    }
    if (a == 0.0d && b == 0.0d && Double.doubleToRawLongBits(a) < 0) {
      return b;
    }
    return a >= b ? a : b;
  }

  public static int min(int a, int b) {
    return a <= b ? a : b;
  }

  public static long min(long a, long b) {
    return a <= b ? a : b;
  }

  public static float min(float a, float b) {
    if (a != a) {
      return a;
    }
    if (a == 0.0f && b == 0.0f && Float.floatToRawIntBits(b) < 0) {
      return b;
    }
    return a <= b ? a : b;
  }

  public static double min(double a, double b) {
    if (a != a) {
      return a;
    }
    if (a == 0.0d && b == 0.0d && Double.doubleToRawLongBits(b) < 0) {
      return b;
    }
    return a <= b ? a : b;
  }

  public static double signum(double d) {
    return (d == 0.0 || d != d) ? d : copySign(1.0, d);
  }

  public static float signum(float f) {
    return (f == 0.0f || f != f) ? f : copySign(1.0f, f);
  }

  public static double copySign(double magnitude, double sign) {
    return Double.longBitsToDouble((Double.doubleToRawLongBits(sign) & SIGN_BIT)
        | (Double.doubleToRawLongBits(magnitude) & ~SIGN_BIT));
  }

  public static float copySign(float magnitude, float sign) {
    return Float.intBitsToFloat((Float.floatToRawIntBits(sign) & 0x80000000)
        | (Float.floatToRawIntBits(magnitude) & 0x7fffffff));
  }

  public static int addExact(int x, int y) {
    int r = x + y;
    if (((x ^ r) & (y ^ r)) < 0) {
      throw new ArithmeticException("integer overflow");
    }
    return r;
  }

  public static long addExact(long x, long y) {
    long r = x + y;
    if (((x ^ r) & (y ^ r)) < 0) {
      throw new ArithmeticException("long overflow");
    }
    return r;
  }

  public static int subtractExact(int x, int y) {
    int r = x - y;
    if (((x ^ y) & (x ^ r)) < 0) {
      throw new ArithmeticException("integer overflow");
    }
    return r;
  }

  public static long subtractExact(long x, long y) {
    long r = x - y;
    if (((x ^ y) & (x ^ r)) < 0) {
      throw new ArithmeticException("long overflow");
    }
    return r;
  }

  public static int multiplyExact(int x, int y) {
    long r = (long) x * (long) y;
    if ((int) r != r) {
      throw new ArithmeticException("integer overflow");
    }
    return (int) r;
  }

  public static long multiplyExact(long x, long y) {
    long r = x * y;
    if (((abs(x) | abs(y)) >>> 31 != 0)
        && ((y != 0 && r / y != x) || (x == Long.MIN_VALUE && y == -1))) {
      throw new ArithmeticException("long overflow");
    }
    return r;
  }

  public static int incrementExact(int a) {
    if (a == Integer.MAX_VALUE) {
      throw new ArithmeticException("integer overflow");
    }
    return a + 1;
  }

  public static long incrementExact(long a) {
    if (a == Long.MAX_VALUE) {
      throw new ArithmeticException("long overflow");
    }
    return a + 1L;
  }

  public static int decrementExact(int a) {
    if (a == Integer.MIN_VALUE) {
      throw new ArithmeticException("integer overflow");
    }
    return a - 1;
  }

  public static long decrementExact(long a) {
    if (a == Long.MIN_VALUE) {
      throw new ArithmeticException("long overflow");
    }
    return a - 1L;
  }

  public static int negateExact(int a) {
    if (a == Integer.MIN_VALUE) {
      throw new ArithmeticException("integer overflow");
    }
    return -a;
  }

  public static long negateExact(long a) {
    if (a == Long.MIN_VALUE) {
      throw new ArithmeticException("long overflow");
    }
    return -a;
  }

  public static int toIntExact(long value) {
    if ((int) value != value) {
      throw new ArithmeticException("integer overflow");
    }
    return (int) value;
  }

  public static int floorDiv(int x, int y) {
    int q = x / y;
    if ((x ^ y) < 0 && q * y != x) {
      q--;
    }
    return q;
  }

  public static long floorDiv(long x, long y) {
    long q = x / y;
    if ((x ^ y) < 0 && q * y != x) {
      q--;
    }
    return q;
  }

  public static int floorMod(int x, int y) {
    return x - floorDiv(x, y) * y;
  }

  public static long floorMod(long x, long y) {
    return x - floorDiv(x, y) * y;
  }

  public static double sinh(double x) {
    return StrictMath.sinh(x);
  }

  public static double cosh(double x) {
    return StrictMath.cosh(x);
  }

  public static double tanh(double x) {
    return StrictMath.tanh(x);
  }

  public static double expm1(double x) {
    return StrictMath.expm1(x);
  }

  public static double log1p(double x) {
    return StrictMath.log1p(x);
  }

  private static java.util.Random randomSource;

  public static synchronized double random() {
    if (randomSource == null) {
      randomSource = new java.util.Random();
    }
    return randomSource.nextDouble();
  }

  public static int getExponent(double d) {
    return (int) (((Double.doubleToRawLongBits(d) & 0x7ff0000000000000L) >> 52) - 1023);
  }

  public static int getExponent(float f) {
    return ((Float.floatToRawIntBits(f) & 0x7f800000) >> 23) - 127;
  }

  /** 2^n for n in the normal exponent range. */
  private static double powerOfTwo(int n) {
    return Double.longBitsToDouble((((long) n) + 1023) << 52);
  }

  public static double ulp(double d) {
    int exp = getExponent(d);
    if (exp == 1024) {
      return abs(d); // NaN or infinity
    }
    if (exp == -1023) {
      return Double.MIN_VALUE; // zero or subnormal
    }
    exp -= 52;
    if (exp >= -1022) {
      return powerOfTwo(exp);
    }
    return Double.longBitsToDouble(1L << (exp + 1074));
  }

  public static float ulp(float f) {
    int exp = getExponent(f);
    if (exp == 128) {
      return abs(f);
    }
    if (exp == -127) {
      return Float.MIN_VALUE;
    }
    exp -= 23;
    if (exp >= -126) {
      return Float.intBitsToFloat((exp + 127) << 23);
    }
    return Float.intBitsToFloat(1 << (exp + 149));
  }

  public static double nextAfter(double start, double direction) {
    if (start > direction) {
      if (start != 0.0d) {
        long bits = Double.doubleToRawLongBits(start);
        return Double.longBitsToDouble(bits + ((bits > 0L) ? -1L : 1L));
      }
      return -Double.MIN_VALUE;
    } else if (start < direction) {
      long bits = Double.doubleToRawLongBits(start + 0.0d);
      return Double.longBitsToDouble(bits + ((bits >= 0L) ? 1L : -1L));
    } else if (start == direction) {
      return direction;
    }
    return start + direction; // a NaN
  }

  public static float nextAfter(float start, double direction) {
    if (start > direction) {
      if (start != 0.0f) {
        int bits = Float.floatToRawIntBits(start);
        return Float.intBitsToFloat(bits + ((bits > 0) ? -1 : 1));
      }
      return -Float.MIN_VALUE;
    } else if (start < direction) {
      int bits = Float.floatToRawIntBits(start + 0.0f);
      return Float.intBitsToFloat(bits + ((bits >= 0) ? 1 : -1));
    } else if (start == direction) {
      return (float) direction;
    }
    return start + (float) direction;
  }

  public static double nextUp(double d) {
    if (d < Double.POSITIVE_INFINITY) {
      long bits = Double.doubleToRawLongBits(d + 0.0d);
      return Double.longBitsToDouble(bits + ((bits >= 0L) ? 1L : -1L));
    }
    return d;
  }

  public static float nextUp(float f) {
    if (f < Float.POSITIVE_INFINITY) {
      int bits = Float.floatToRawIntBits(f + 0.0f);
      return Float.intBitsToFloat(bits + ((bits >= 0) ? 1 : -1));
    }
    return f;
  }

  public static double nextDown(double d) {
    if (d != d || d == Double.NEGATIVE_INFINITY) {
      return d;
    }
    if (d == 0.0) {
      return -Double.MIN_VALUE;
    }
    return Double.longBitsToDouble(Double.doubleToRawLongBits(d) + ((d > 0.0d) ? -1L : 1L));
  }

  public static float nextDown(float f) {
    if (f != f || f == Float.NEGATIVE_INFINITY) {
      return f;
    }
    if (f == 0.0f) {
      return -Float.MIN_VALUE;
    }
    return Float.intBitsToFloat(Float.floatToRawIntBits(f) + ((f > 0.0f) ? -1 : 1));
  }

  /**
   * d * 2^scaleFactor: the part of the scale below 512 first, then steps of 2^512, so that a
   * result in the normal range is exact and a subnormal one is rounded once.
   */
  public static double scalb(double d, int scaleFactor) {
    final int maxScale = 1023 + 1022 + 53 + 1;
    int increment;
    double delta;
    if (scaleFactor < 0) {
      scaleFactor = max(scaleFactor, -maxScale);
      increment = -512;
      delta = powerOfTwo(-512);
    } else {
      scaleFactor = min(scaleFactor, maxScale);
      increment = 512;
      delta = powerOfTwo(512);
    }
    int t = (scaleFactor >> 8) >>> 23; // 511 for a negative scale, else 0
    int adjust = ((scaleFactor + t) & 511) - t;
    d *= powerOfTwo(adjust);
    scaleFactor -= adjust;
    while (scaleFactor != 0) {
      d *= delta;
      scaleFactor -= increment;
    }
    return d;
  }

  public static float scalb(float f, int scaleFactor) {
    final int maxScale = 127 + 126 + 24 + 1;
    scaleFactor = max(min(scaleFactor, maxScale), -maxScale);
    return (float) ((double) f * powerOfTwo(scaleFactor));
  }
}
