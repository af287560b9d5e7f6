/**
 * Floating-point arithmetic at the edges: conversions to and from integers (NaN, infinities,
 * out of range, rounding to nearest even), signed zeros, division by zero, remainders,
 * comparisons with NaN, and the correctly rounded Math operations (sqrt, floor, ceil, rint,
 * round, abs, min, max with NaN and -0.0, exact powers).
 */
public class FloatMath {
  static final double[] DOUBLES = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 1e10, -1e10, 1e20,
      Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.MIN_VALUE,
      2147483647.5, -2147483648.9, 9.223372036854776E18};
  static final float[] FLOATS = {0.0f, -0.0f, 0.5f, 3.5f, -3.5f, 1e10f, Float.NaN,
      Float.NEGATIVE_INFINITY, 16777217f, Float.MAX_VALUE};

  public static void main(String[] args) {
    for (double d : DOUBLES) {
      System.out.println(d + ": " + (int) d + " " + (long) d + " " + (float) d + " " + (short) d
          + " " + ((char) d + 0) + " " + Math.floor(d) + " " + Math.ceil(d) + " " + Math.rint(d)
          + " " + Math.round(d) + " " + Math.abs(d) + " " + Math.sqrt(d) + " " + (d % 1.5) + " "
          + (1 / d) + " " + (d == d) + " " + (d < 1) + " " + Double.compare(d, 0.0));
    }
    for (float f : FLOATS) {
      System.out.println(f + ": " + (int) f + " " + (long) f + " " + (double) f + " "
          + Math.round(f) + " " + (f * 2) + " " + (f / 0) + " " + (f % 2.5f) + " "
          + Float.compare(f, -0.0f));
    }
    int[] ints = {16777217, Integer.MAX_VALUE, -Integer.MAX_VALUE};
    for (int i : ints) {
      System.out.println(i + " as float " + (float) i + " as double " + (double) i);
    }
    long[] longs = {9007199254740993L, Long.MAX_VALUE, Long.MIN_VALUE, 123456789123456L};
    for (long l : longs) {
      System.out.println(l + " as double " + (double) l + " as float " + (float) l);
    }
    double zero = 0.0;
    double negativeZero = -0.0;
    System.out.println((zero == negativeZero) + " " + (1 / zero) + " " + (1 / negativeZero) + " "
        + (zero * -1) + " " + (negativeZero + 0.0) + " " + (negativeZero - 0.0) + " "
        + Math.min(zero, negativeZero) + " " + Math.max(negativeZero, zero) + " "
        + Math.min(1.0, Double.NaN) + " " + Math.max(Float.NaN, 1f) + " " + (zero / zero) + " "
        + (-7.5 % 2) + " " + (7.5 % -2) + " " + (5.0 % Double.POSITIVE_INFINITY) + " "
        + (Double.POSITIVE_INFINITY % 2));
    System.out.println(Math.pow(2, 10) + " " + Math.pow(2, -3) + " " + Math.pow(0, 0) + " "
        + Math.pow(-8, 1.0 / 3) + " " + Math.pow(Double.NaN, 0) + " " + Math.sqrt(2) + " "
        + Math.sqrt(1e-300) + " " + Math.hypot(3, 4) + " " + Math.signum(-2.5) + " "
        + Math.copySign(3.0, -0.0));
    double sum = 0;
    float fsum = 0;
    for (int i = 1; i <= 1000; i++) {
      sum += 1.0 / i;
      fsum += 1.0f / i;
    }
    System.out.println(sum + " " + fsum + " " + (0.1 + 0.2 == 0.3) + " " + (0.1f + 0.2f == 0.3f)
        + " " + (float) (0.1 + 0.2) + " " + (1e308 * 10) + " " + (-1e308 * 10) + " "
        + (Double.MIN_VALUE / 2) + " " + (float) 1e-50);
  }
}
