package java.lang;

/** Elementary functions with results reproducible on every platform (supplied by the kernel). */
public final class StrictMath {
  public static final double E = 2.7182818284590452354;
  public static final double PI = 3.14159265358979323846;

  private StrictMath() {}

  public static native double sin(double a);

  public static native double cos(double a);

  public static native double tan(double a);

  public static native double asin(double a);

  public static native double acos(double a);

  public static native double atan(double a);

  public static native double exp(double a);

  public static native double log(double a);

  public static native double log10(double a);

  public static native double sqrt(double a);

  public static native double cbrt(double a);

  public static native double IEEEremainder(double f1, double f2);

  public static float abs(float a) {
    return Math.abs(a);
  }

  public static double abs(double a) {
    return Math.abs(a);
  }

  public static native double atan2(double y, double x);

  public static native double pow(double a, double b);

  public static native double sinh(double x);

  public static native double cosh(double x);

  public static native double tanh(double x);

  public static native double hypot(double x, double y);

  public static native double expm1(double x);

  public static native double log1p(double x);
}
