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
}
