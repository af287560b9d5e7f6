import java.util.Random;

/**
 * StrictMath over a seeded table: each line names the function, its arguments' and its result's
 * raw bits. Cases per function: the first argument (default 400); the kernel's routines test
 * compares 20,000 of them with java in the same way.
 */
public class StrictMathTable {
  static final String[] UNARY = {"sin", "cos", "tan", "asin", "acos", "atan", "exp", "log",
      "log10", "sqrt", "cbrt", "sinh", "cosh", "tanh", "expm1", "log1p"};
  static final String[] BINARY = {"atan2", "pow", "hypot", "IEEEremainder"};
  static final double[] SPECIALS = {0.0, -0.0, 1.0, -1.0, Double.NaN, Double.POSITIVE_INFINITY,
      Double.NEGATIVE_INFINITY, Double.MIN_VALUE, -Double.MIN_VALUE, Double.MAX_VALUE,
      Double.MIN_NORMAL, 0.5, -0.5, 2.0, Math.PI / 2, Math.PI, Math.PI / 4, -Math.PI / 4,
      3 * Math.PI / 4, 1e300, -1e300, 709.78, 710, -745.2, 22, 0.34657359, 1e-20, 3.0, 0.1,
      -2.5, 1e22, 0x1p1023, 0x1p-1070, 1.0000001, 0.9999999};

  static Random random = new Random(20261218L);

  static double pick(int mode) {
    switch (mode) {
      case 0:
        return Double.longBitsToDouble(random.nextLong()); // any bit pattern
      case 1:
        return (random.nextDouble() - 0.5) * 20;
      case 2:
        return (random.nextDouble() - 0.5) * Math.pow(2, random.nextInt(120) - 60);
      case 3:
        return (random.nextDouble() - 0.5) * 1e6;
      default:
        return (random.nextDouble() - 0.5) * 1500;
    }
  }

  static String bits(double d) {
    return Long.toHexString(Double.doubleToRawLongBits(d));
  }

  public static void main(String[] args) {
    int n = args.length > 0 ? Integer.parseInt(args[0]) : 400;
    StringBuilder out = new StringBuilder();
    for (String f : UNARY) {
      for (int i = 0; i < SPECIALS.length + n; i++) {
        double x = i < SPECIALS.length ? SPECIALS[i] : pick(i % 5);
        out.append(f).append(' ').append(bits(x)).append(" 0 ").append(bits(unary(f, x)))
            .append('\n');
      }
      System.out.print(out);
      out.setLength(0);
    }
    int pairs = SPECIALS.length * SPECIALS.length;
    for (String f : BINARY) {
      for (int i = 0; i < pairs + n; i++) {
        double x;
        double y;
        if (i < pairs) {
          x = SPECIALS[i / SPECIALS.length];
          y = SPECIALS[i % SPECIALS.length];
        } else {
          x = pick(i % 5);
          y = pick((i / 5) % 5);
          if (f.equals("pow") && i % 3 == 0) {
            y = Math.rint(y); // integral exponents: odd and even powers of negatives
          }
        }
        out.append(f).append(' ').append(bits(x)).append(' ').append(bits(y)).append(' ')
            .append(bits(binary(f, x, y))).append('\n');
      }
      System.out.print(out);
      out.setLength(0);
    }
  }

  static double unary(String f, double x) {
    switch (f) {
      case "sin": return StrictMath.sin(x);
      case "cos": return StrictMath.cos(x);
      case "tan": return StrictMath.tan(x);
      case "asin": return StrictMath.asin(x);
      case "acos": return StrictMath.acos(x);
      case "atan": return StrictMath.atan(x);
      case "exp": return StrictMath.exp(x);
      case "log": return StrictMath.log(x);
      case "log10": return StrictMath.log10(x);
      case "sqrt": return StrictMath.sqrt(x);
      case "cbrt": return StrictMath.cbrt(x);
      case "sinh": return StrictMath.sinh(x);
      case "cosh": return StrictMath.cosh(x);
      case "tanh": return StrictMath.tanh(x);
      case "expm1": return StrictMath.expm1(x);
      default: return StrictMath.log1p(x);
    }
  }

  static double binary(String f, double x, double y) {
    switch (f) {
      case "atan2": return StrictMath.atan2(x, y);
      case "pow": return StrictMath.pow(x, y);
      case "hypot": return StrictMath.hypot(x, y);
      default: return StrictMath.IEEEremainder(x, y);
    }
  }
}
