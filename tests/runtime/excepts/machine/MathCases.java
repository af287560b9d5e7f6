// Prints what java.lang.Math answers for the cases the math entries are
// checked on: every special case of Math.pow over a grid of operands, and
// exp, asin and acos over their own edge values. One case per line:
//   <op> <x bits> <y bits> <result bits>   (hexadecimal, y 0 for one operand)
public class MathCases {
  static final double[] OPERANDS = {
    Double.NaN, 0.0, -0.0, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY,
    1.0, -1.0, 2.0, -2.0, 3.0, -3.0, 0.5, -0.5, 1.0 / 3, -1.0 / 3, 8.0, -8.0,
    0.999999, 1.000001, -0.999999, -1.000001, 1e-310, -1e-310, Double.MIN_VALUE,
    -Double.MIN_VALUE, Double.MAX_VALUE, -Double.MAX_VALUE, 1e300, -1e300, 1e-300,
    9007199254740992.0, -9007199254740992.0, 9007199254740991.0, -9007199254740991.0,
    9007199254740994.0, 4503599627370497.0, -4503599627370497.0, 1e19, 123456789.0,
    -123456789.0, 1024.0, -1075.0, 1074.5, 10.0, -10.0, 2.5, -2.5, 0.1, 7.0, -7.0,
    Math.PI, -Math.E, 1.5, -1.5, 53.0, 64.0, -64.0, 1e10, -1e10,
  };

  static void line(String op, double x, double y, double r) {
    System.out.printf("%s %x %x %x%n", op, Double.doubleToRawLongBits(x),
        Double.doubleToRawLongBits(y), Double.doubleToRawLongBits(r));
  }

  public static void main(String[] args) {
    for (double x : OPERANDS) {
      for (double y : OPERANDS) line("pow", x, y, Math.pow(x, y));
    }
    double[] one = {
      Double.NaN, 0.0, -0.0, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, 1.0, -1.0,
      0.5, -0.5, 1e-300, -1e-300, Double.MIN_VALUE, 709.782712893384, 709.8, -745.1, -745.2,
      -708.0, 1e-10, 0.999999999, -0.999999999, 1.0000001, -1.0000001, 0.70710678118654752,
      2.0, 100.0, -100.0, 0.1, -0.1, 12.345, 0.25, 1e-17, -1e-17,
    };
    for (double x : one) {
      line("exp", x, 0.0, Math.exp(x));
      line("asin", x, 0.0, Math.asin(x));
      line("acos", x, 0.0, Math.acos(x));
    }
    for (int i = 0; i < 2000; i++) {
      double x = (i - 1000) / 1000.0;
      line("asin", x, 0.0, Math.asin(x));
      line("acos", x, 0.0, Math.acos(x));
      line("exp", x * 700, 0.0, Math.exp(x * 700));
      line("pow", 1 + i / 100.0, x * 300, Math.pow(1 + i / 100.0, x * 300));
      line("pow", -(1 + i / 7.0), (double) (i % 41 - 20), Math.pow(-(1 + i / 7.0), i % 41 - 20));
    }
  }
}
