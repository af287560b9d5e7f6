import java.math.BigDecimal;
import java.math.BigInteger;
import java.math.MathContext;
import java.math.RoundingMode;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;

/**
 * BigDecimal, MathContext and RoundingMode over tables: parsing and its errors, the three text
 * forms, every rounding mode on the halfway and near-halfway cases, scales of the exact
 * operations, division exact and rounded (with the non-terminating error), integral division
 * and remainders, powers with and without a context, the conversions, double expansions, and
 * seeded random operands through every operation.
 */
public class BigDecimals {
  static final StringBuilder out = new StringBuilder();

  static void p(String s) {
    out.append(s).append('\n');
    if (out.length() > 1 << 16) {
      System.out.print(out);
      out.setLength(0);
    }
  }

  interface Op {
    Object run();
  }

  static String show(Object o) {
    if (o instanceof BigDecimal) {
      BigDecimal d = (BigDecimal) o;
      return d + " [" + d.unscaledValue() + "," + d.scale() + "]";
    }
    if (o instanceof BigDecimal[]) {
      BigDecimal[] a = (BigDecimal[]) o;
      return show(a[0]) + " r " + show(a[1]);
    }
    return String.valueOf(o);
  }

  static void t(String label, Op op) {
    String r;
    try {
      r = show(op.run());
    } catch (ArithmeticException | IllegalArgumentException e) {
      r = e.toString();
    }
    p(label + " = " + r);
  }

  static final MathContext[] CONTEXTS = {MathContext.UNLIMITED, MathContext.DECIMAL32,
      MathContext.DECIMAL64, new MathContext(1, RoundingMode.UP), new MathContext(2),
      new MathContext(3, RoundingMode.HALF_EVEN), new MathContext(5, RoundingMode.FLOOR),
      new MathContext(9, RoundingMode.CEILING), new MathContext(4, RoundingMode.DOWN),
      new MathContext(6, RoundingMode.HALF_DOWN)};

  static void texts() {
    String[] in = {"0", "-0", "0.000", "0E+3", "0E+4", "0E+5", "0E-7", "0E-10", "-0.00", "1",
        "1.", ".5", "-.5", "+1.5", "1e5", "1E-5", "1e+5", "123.456e-10", "0.00000012",
        "1234.5E-4", "12345678901234567890.5e3", "1e-6", "1e-7", "0.000001", "0.0000001",
        "123E+1", "123E+2", "123E+3", "-1.23E-10", "9.999999999999999999999999E+99", "5E-1000",
        "1000", "1E3", "10E2", "0.1", "100.100", "00012.3400", "1e0", "1e-0", "1e00000000005",
        "", "-", "+", ".", "1e", "1e+", "1.2.3", "1e2e3", "abc", "1a", "--1", "1-", " 1",
        "1e2147483648", "1e-2147483648", "0e2147483648", "1e99999999999", "1_0", "+.e1",
        "1e+-1", "1e2147483647", "1E-2147483647", "NaN", "Infinity"};
    for (final String s : in) {
      t("parse '" + s + "'", new Op() {
        public Object run() {
          BigDecimal d = new BigDecimal(s);
          return show(d) + " eng " + d.toEngineeringString() + " plain "
              + (Math.abs((long) d.scale()) < 1000 ? d.toPlainString() : "-") + " prec "
              + d.precision() + " hash " + d.hashCode() + " strip "
              + show(d.stripTrailingZeros());
        }
      });
    }
    final char[] chars = "xx-12.5e3yy".toCharArray();
    t("chars", new Op() { public Object run() { return new BigDecimal(chars, 2, 7); } });
    t("chars mc", new Op() {
      public Object run() { return new BigDecimal(chars, 2, 7, new MathContext(2)); }
    });
    t("chars none", new Op() { public Object run() { return new BigDecimal(chars, 3, 0); } });
    t("chars bad", new Op() { public Object run() { return new BigDecimal(chars, 8, 5); } });
    t("chars negative", new Op() { public Object run() { return new BigDecimal(chars, -1, 2); } });
    t("chars empty", new Op() { public Object run() { return new BigDecimal(new char[0]); } });
    t("chars all", new Op() { public Object run() { return new BigDecimal("3.25".toCharArray()); } });
    t("chars all mc", new Op() {
      public Object run() { return new BigDecimal("3.25".toCharArray(), new MathContext(2)); }
    });
    t("string mc", new Op() {
      public Object run() { return new BigDecimal("-3.25", new MathContext(2)); }
    });
    Random rnd = new Random(3);
    for (int i = 0; i < 300; i++) {
      BigInteger u = new BigInteger(1 + rnd.nextInt(120), rnd);
      if (rnd.nextBoolean()) {
        u = u.negate();
      }
      int scale = rnd.nextInt(60) - 30;
      BigDecimal d = new BigDecimal(u, scale);
      p("text " + u + "," + scale + " " + d + " " + d.toEngineeringString() + " "
          + d.toPlainString() + " " + d.equals(new BigDecimal(d.toString())) + " "
          + d.hashCode());
    }
  }

  static void rounding() {
    String[] values = {"5.5", "2.5", "1.6", "1.1", "1.0", "-1.0", "-1.1", "-1.6", "-2.5", "-5.5",
        "0.5", "-0.5", "1.50000001", "1.49999999", "2.50000000000000000000001", "0.049",
        "999.5", "-999.5", "9.95", "0"};
    for (String v : values) {
      BigDecimal d = new BigDecimal(v);
      StringBuilder sb = new StringBuilder();
      for (RoundingMode m : RoundingMode.values()) {
        try {
          sb.append(' ').append(d.setScale(0, m)).append('/')
              .append(d.round(new MathContext(1, m)));
        } catch (ArithmeticException e) {
          sb.append(" [").append(e.getMessage()).append(']');
        }
      }
      p("round " + v + sb);
    }
    StringBuilder sb = new StringBuilder();
    for (RoundingMode m : RoundingMode.values()) {
      sb.append(' ').append(m).append('=').append(m.ordinal()).append(',')
          .append(RoundingMode.valueOf(m.name())).append(',')
          .append(RoundingMode.valueOf(m.ordinal()));
    }
    p("modes" + sb);
    t("mode 8", new Op() { public Object run() { return RoundingMode.valueOf(8); } });
    t("mode -1", new Op() { public Object run() { return RoundingMode.valueOf(-1); } });
    t("legacy 9", new Op() { public Object run() { return BigDecimal.ONE.setScale(2, 9); } });
    t("legacy div 9", new Op() { public Object run() { return BigDecimal.ONE.divide(BigDecimal.ONE, 9); } });
    for (int legacy = 0; legacy < 8; legacy++) {
      final int l = legacy;
      t("legacy " + l, new Op() {
        public Object run() {
          return new BigDecimal("-2.345").setScale(2, l) + " "
              + new BigDecimal("2").divide(new BigDecimal("3"), 4, l) + " "
              + new BigDecimal("-2.0").divide(new BigDecimal("3"), l);
        }
      });
    }
    p("contexts " + MathContext.UNLIMITED + " | " + MathContext.DECIMAL32 + " | "
        + MathContext.DECIMAL64 + " | " + MathContext.DECIMAL128 + " | " + new MathContext(7)
        + " | " + new MathContext("precision=3 roundingMode=UP").getRoundingMode() + " "
        + new MathContext("precision=3 roundingMode=UP").getPrecision() + " "
        + new MathContext(3, RoundingMode.UP).equals(new MathContext("precision=3 roundingMode=UP"))
        + " " + new MathContext(3).equals(new MathContext(4)));
    String[] bad = {"precision=3 roundingMode=UP x", "precision=-3 roundingMode=UP",
        "precision=3", "precision= roundingMode=UP", "Precision=3 roundingMode=UP", ""};
    for (final String b : bad) {
      t("context '" + b + "'", new Op() { public Object run() { return new MathContext(b); } });
    }
    t("context -1", new Op() { public Object run() { return new MathContext(-1); } });
    try {
      new MathContext(1, null);
    } catch (NullPointerException e) {
      p("context null " + e.getMessage());
    }
  }

  static List<BigDecimal> operands() {
    String[] s = {"0", "0.00", "0E+3", "1", "-1", "3", "7", "0.1", "-0.3", "2.50", "1E+3",
        "1E-3", "123.456", "-9999.99", "0.0000001", "12345678901234567890123.4567",
        "-1E+20", "4", "8E-5", "6.25", "1.000000000000000000000000001", "99999999999999999999"};
    List<BigDecimal> v = new ArrayList<BigDecimal>();
    for (String x : s) {
      v.add(new BigDecimal(x));
    }
    return v;
  }

  static void binary(String n, final BigDecimal a, final BigDecimal b) {
    String l = n + " " + a + " " + b + " ";
    t(l + "add", new Op() { public Object run() { return a.add(b); } });
    t(l + "sub", new Op() { public Object run() { return a.subtract(b); } });
    t(l + "mul", new Op() { public Object run() { return a.multiply(b); } });
    t(l + "div", new Op() { public Object run() { return a.divide(b); } });
    t(l + "div5", new Op() { public Object run() { return a.divide(b, 5, RoundingMode.HALF_UP); } });
    t(l + "divmode", new Op() { public Object run() { return a.divide(b, RoundingMode.FLOOR); } });
    t(l + "int", new Op() { public Object run() { return a.divideToIntegralValue(b); } });
    t(l + "divrem", new Op() { public Object run() { return a.divideAndRemainder(b); } });
    t(l + "rem", new Op() { public Object run() { return a.remainder(b); } });
    p(l + "cmp " + a.compareTo(b) + " " + a.equals(b) + " " + a.min(b) + " " + a.max(b));
    for (int i = 1; i < CONTEXTS.length; i++) {
      final MathContext mc = CONTEXTS[i];
      String m = l + mc.getPrecision() + mc.getRoundingMode() + " ";
      t(m + "add", new Op() { public Object run() { return a.add(b, mc); } });
      t(m + "sub", new Op() { public Object run() { return a.subtract(b, mc); } });
      t(m + "mul", new Op() { public Object run() { return a.multiply(b, mc); } });
      t(m + "div", new Op() { public Object run() { return a.divide(b, mc); } });
      t(m + "int", new Op() { public Object run() { return a.divideToIntegralValue(b, mc); } });
      t(m + "divrem", new Op() { public Object run() { return a.divideAndRemainder(b, mc); } });
      t(m + "rem", new Op() { public Object run() { return a.remainder(b, mc); } });
    }
  }

  static void unary(String n, final BigDecimal a) {
    String l = n + " " + a + " ";
    p(l + "sig " + a.signum() + " scale " + a.scale() + " prec " + a.precision() + " unscaled "
        + a.unscaledValue() + " hash " + a.hashCode() + " ulp " + show(a.ulp()));
    p(l + "neg " + show(a.negate()) + " abs " + show(a.abs()) + " plus " + show(a.plus())
        + " strip " + show(a.stripTrailingZeros()));
    p(l + "int " + a.intValue() + " long " + a.longValue() + " double "
        + Long.toHexString(Double.doubleToLongBits(a.doubleValue())) + " float "
        + Integer.toHexString(Float.floatToIntBits(a.floatValue())) + " bigint "
        + a.toBigInteger());
    t(l + "bigExact", new Op() { public Object run() { return a.toBigIntegerExact(); } });
    t(l + "longExact", new Op() { public Object run() { return a.longValueExact(); } });
    t(l + "intExact", new Op() { public Object run() { return a.intValueExact(); } });
    t(l + "shortExact", new Op() { public Object run() { return a.shortValueExact(); } });
    t(l + "byteExact", new Op() { public Object run() { return a.byteValueExact(); } });
    StringBuilder sb = new StringBuilder();
    int[] moves = {0, 1, 3, -1, -3, 10, -10};
    for (int k : moves) {
      sb.append(' ').append(show(a.movePointLeft(k))).append('/').append(show(a.movePointRight(k)))
          .append('/').append(show(a.scaleByPowerOfTen(k)));
    }
    p(l + "moves" + sb);
    sb.setLength(0);
    int[] scales = {-3, -1, 0, 1, 2, 5, 30};
    for (int k : scales) {
      for (RoundingMode m : new RoundingMode[] {RoundingMode.HALF_EVEN, RoundingMode.UP,
               RoundingMode.UNNECESSARY}) {
        try {
          sb.append(' ').append(show(a.setScale(k, m)));
        } catch (ArithmeticException e) {
          sb.append(" [").append(e.getMessage()).append(']');
        }
      }
    }
    p(l + "scales" + sb);
    for (int i = 0; i < CONTEXTS.length; i++) {
      final MathContext mc = CONTEXTS[i];
      String m = l + mc.getPrecision() + mc.getRoundingMode() + " ";
      t(m + "round", new Op() { public Object run() { return a.round(mc); } });
      t(m + "abs", new Op() { public Object run() { return a.abs(mc); } });
      t(m + "neg", new Op() { public Object run() { return a.negate(mc); } });
      t(m + "plus", new Op() { public Object run() { return a.plus(mc); } });
      for (final int e : new int[] {0, 1, 2, 3, 7, -1, -2, -5, 25}) {
        t(m + "pow " + e, new Op() { public Object run() { return a.pow(e, mc); } });
      }
    }
    for (final int e : new int[] {0, 1, 2, 5, 13, -1}) {
      t(l + "pow " + e, new Op() { public Object run() { return a.pow(e); } });
    }
  }

  static void table() {
    List<BigDecimal> v = operands();
    for (int i = 0; i < v.size(); i++) {
      unary("u" + i, v.get(i));
    }
    for (int i = 0; i < v.size(); i++) {
      for (int j = 0; j < v.size(); j++) {
        binary("b" + i + "," + j, v.get(i), v.get(j));
      }
    }
  }

  static BigDecimal random(Random rnd) {
    BigInteger u = new BigInteger(1 + rnd.nextInt(rnd.nextInt(8) == 0 ? 400 : 70), rnd);
    if (rnd.nextBoolean()) {
      u = u.negate();
    }
    return new BigDecimal(u, rnd.nextInt(40) - 15);
  }

  static void randomTable(long seed, int count) {
    Random rnd = new Random(seed);
    for (int i = 0; i < count; i++) {
      BigDecimal a = random(rnd);
      BigDecimal b = random(rnd);
      if (i % 10 == 0) {
        unary("ru" + i, a);
      }
      binary("rb" + i, a, b);
      final MathContext mc = new MathContext(1 + rnd.nextInt(40),
          RoundingMode.values()[rnd.nextInt(7)]);
      final BigDecimal x = a;
      final BigDecimal y = b;
      t("rb" + i + " ctx " + mc, new Op() {
        public Object run() {
          return show(x.add(y, mc)) + " " + show(x.multiply(y, mc)) + " " + show(x.divide(y, mc))
              + " " + show(x.subtract(y, mc)) + " " + show(x.round(mc)) + " "
              + show(x.pow(3, mc));
        }
      });
    }
  }

  static void doubles() {
    // Not 1e23: java 17's Double.toString prints 9.999999999999999E22, ours the shortest form.
    double[] ds = {0.0, -0.0, 0.1, -0.1, 0.5, 1.0, 2.0, 1e20, 1e22, 1.0 / 3, Math.PI,
        Double.MIN_VALUE, Double.MAX_VALUE, Double.MIN_NORMAL, 123456789.125, -7.25e-300, 100,
        1e-5, 4.35, 2.675};
    for (final double d : ds) {
      t("double " + d, new Op() {
        public Object run() {
          BigDecimal exact = new BigDecimal(d);
          String e = exact.toString();
          return (e.length() > 120 ? e.length() + ":" + e.hashCode() + ":" + exact.scale() : e)
              + " valueOf " + BigDecimal.valueOf(d) + " mc " + new BigDecimal(d, MathContext.DECIMAL64)
              + " back " + (exact.doubleValue() == d) + " "
              + (BigDecimal.valueOf(d).doubleValue() == d) + " "
              + Integer.toHexString(Float.floatToIntBits(BigDecimal.valueOf(d).floatValue()));
        }
      });
    }
    final double[] special = {Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY};
    for (final double d : special) {
      t("double " + d, new Op() { public Object run() { return new BigDecimal(d); } });
      t("valueOf " + d, new Op() { public Object run() { return BigDecimal.valueOf(d); } });
    }
    Random rnd = new Random(9);
    for (int i = 0; i < 200; i++) {
      double d = Double.longBitsToDouble(rnd.nextLong());
      if (Double.isNaN(d) || Double.isInfinite(d)) {
        continue;
      }
      BigDecimal exact = new BigDecimal(d);
      String e = exact.toString();
      p("rdouble " + d + " " + e.length() + ":" + e.hashCode() + " " + exact.precision() + " "
          + (exact.doubleValue() == d) + " " + new BigDecimal(d, MathContext.DECIMAL32) + " "
          + BigDecimal.valueOf(d) + " " + Integer.toHexString(Float.floatToIntBits(exact.floatValue())));
    }
    p("valueOf " + BigDecimal.valueOf(5) + " " + BigDecimal.valueOf(12345, 3) + " "
        + BigDecimal.valueOf(-1, -5) + " " + BigDecimal.valueOf(0, 4) + " "
        + (BigDecimal.valueOf(10) == BigDecimal.TEN) + " " + BigDecimal.ZERO + BigDecimal.ONE
        + BigDecimal.TEN + " " + new BigDecimal(7) + new BigDecimal(-7L) + " "
        + new BigDecimal(123456, new MathContext(2)) + " " + new BigDecimal(-123456L, new MathContext(3))
        + " " + new BigDecimal(BigInteger.TEN.pow(30)) + " "
        + new BigDecimal(BigInteger.TEN.pow(30), new MathContext(4)) + " "
        + new BigDecimal(BigInteger.valueOf(987654321), 4, new MathContext(3, RoundingMode.DOWN)));
  }

  static void errors() {
    Op[] ops = {
      new Op() { public Object run() { return BigDecimal.ONE.divide(BigDecimal.ZERO); } },
      new Op() { public Object run() { return BigDecimal.ZERO.divide(BigDecimal.ZERO); } },
      new Op() { public Object run() { return BigDecimal.ONE.divide(BigDecimal.valueOf(3)); } },
      new Op() { public Object run() { return BigDecimal.ONE.divide(new BigDecimal("0.7")); } },
      new Op() { public Object run() { return new BigDecimal("1.5").setScale(0); } },
      new Op() { public Object run() { return BigDecimal.TEN.pow(-1); } },
      new Op() { public Object run() { return BigDecimal.TEN.pow(1000000000); } },
      new Op() { public Object run() { return BigDecimal.TEN.pow(-1000000000, MathContext.DECIMAL32); } },
      new Op() { public Object run() { return BigDecimal.TEN.pow(123456, new MathContext(3)); } },
      new Op() { public Object run() { return BigDecimal.ZERO.pow(-2, new MathContext(3)); } },
      new Op() { public Object run() { return new BigDecimal("1e10").divideToIntegralValue(new BigDecimal("3"), new MathContext(3)); } },
      new Op() { public Object run() { return new BigDecimal("1e-2147483647").multiply(new BigDecimal("1e-10")); } },
      new Op() { public Object run() { return new BigDecimal("1e2147483647").multiply(new BigDecimal("1e10")); } },
      new Op() { public Object run() { return new BigDecimal("1e-2147483647").scaleByPowerOfTen(-10); } },
      new Op() { public Object run() { return new BigDecimal("1e-2147483647").movePointLeft(10); } },
      new Op() { public Object run() { return new BigDecimal("0e-2147483647").movePointLeft(10).scale(); } },
      new Op() { public Object run() { return new BigDecimal("0e-2147483647").multiply(new BigDecimal("0e-10")).scale(); } },
      new Op() { public Object run() { return new BigDecimal(BigInteger.valueOf(100), Integer.MIN_VALUE + 1).stripTrailingZeros(); } },
      new Op() { public Object run() { return new BigDecimal(BigInteger.valueOf(10), Integer.MIN_VALUE + 1).stripTrailingZeros(); } },
      new Op() { public Object run() { return new BigDecimal(BigInteger.TEN.pow(3000).multiply(BigInteger.valueOf(12)), 5).stripTrailingZeros(); } },
      new Op() { public Object run() { return new BigDecimal(BigInteger.TEN.pow(2000)).divide(new BigDecimal("4E+10"), new MathContext(3000)); } },
      new Op() { public Object run() { return BigDecimal.ONE.divide(BigDecimal.ZERO, MathContext.DECIMAL32); } },
      new Op() { public Object run() { return BigDecimal.ONE.divide(BigDecimal.ZERO, 2, RoundingMode.UP); } },
      new Op() { public Object run() { return BigDecimal.ONE.remainder(BigDecimal.ZERO); } },
      new Op() { public Object run() { return BigDecimal.ONE.divideToIntegralValue(new BigDecimal("0.00")); } },
      new Op() { public Object run() { return new BigDecimal("1e300").longValueExact(); } },
      new Op() { public Object run() { return new BigDecimal("1.5").longValueExact(); } },
      new Op() { public Object run() { return new BigDecimal("9223372036854775808").longValueExact(); } },
      new Op() { public Object run() { return new BigDecimal("-9223372036854775808").longValueExact(); } },
      new Op() { public Object run() { return new BigDecimal("2147483648").intValueExact(); } },
      new Op() { public Object run() { return new BigDecimal("-2147483648.000").intValueExact(); } },
      new Op() { public Object run() { return new BigDecimal("32768").shortValueExact(); } },
      new Op() { public Object run() { return new BigDecimal("-128").byteValueExact(); } },
      new Op() { public Object run() { return new BigDecimal("128").byteValueExact(); } },
      new Op() { public Object run() { return new BigDecimal("1.5").toBigIntegerExact(); } },
      new Op() { public Object run() { return new BigDecimal("1e-400").doubleValue(); } },
      new Op() { public Object run() { return new BigDecimal("1e400").doubleValue(); } },
      new Op() { public Object run() { return new BigDecimal("-1e400").floatValue(); } },
      new Op() { public Object run() { return new BigDecimal("1e-2000000").doubleValue(); } },
      new Op() { public Object run() { return new BigDecimal("4.9e-324").doubleValue(); } },
      new Op() { public Object run() { return new BigDecimal("2.4703282292062328e-324").doubleValue(); } },
      new Op() { public Object run() { return new BigDecimal("2.4703282292062327e-324").doubleValue(); } },
      new Op() { public Object run() { return new BigDecimal("1.7976931348623158e308").doubleValue(); } },
      new Op() { public Object run() { return new BigDecimal("1.7976931348623159e308").doubleValue(); } },
      new Op() { public Object run() { return new BigDecimal("3.4028235677973366e38").floatValue(); } },
      new Op() { public Object run() { return new BigDecimal("1.4e-45").floatValue(); } },
      new Op() { public Object run() { return new BigDecimal("1e2000000").longValue(); } },
      new Op() { public Object run() { return new BigDecimal("123e20").longValue(); } },
      new Op() { public Object run() { return new BigDecimal("-123456789012345678901234567890").intValue(); } },
      new Op() { public Object run() { return BigDecimal.ONE.add(new BigDecimal("1e-1000000000"), MathContext.DECIMAL64); } },
      new Op() { public Object run() { return new BigDecimal("1e1000000000").subtract(BigDecimal.ONE, MathContext.DECIMAL32); } },
      new Op() { public Object run() { return new BigDecimal("1e1000000000").add(new BigDecimal("-1e-1000000000"), MathContext.DECIMAL32); } },
      new Op() { public Object run() { return new BigDecimal("100000").divide(BigDecimal.ONE, new MathContext(3)); } },
      new Op() { public Object run() { return new BigDecimal("2").divide(new BigDecimal("2.0000001"), new MathContext(3)); } },
      new Op() { public Object run() { return new BigDecimal("0.1995").divide(BigDecimal.ONE, new MathContext(3)); } },
      new Op() { public Object run() { return new BigDecimal("600").divide(new BigDecimal("2E+2")); } },
      new Op() { public Object run() { return new BigDecimal("0.000").add(new BigDecimal("5"), new MathContext(2)); } },
      new Op() { public Object run() { return new BigDecimal("0E+5").add(new BigDecimal("1.234"), new MathContext(2)); } },
      new Op() { public Object run() { return new BigDecimal("0.00000").add(new BigDecimal("1.2"), new MathContext(3)); } },
      new Op() { public Object run() { return new BigDecimal("0E-3").add(new BigDecimal("0E+2"), new MathContext(3)); } },
    };
    for (int i = 0; i < ops.length; i++) {
      t("error " + i, ops[i]);
    }
  }

  /** Exact divisions of thousands of digits and their round trips. */
  static void large() {
    Random rnd = new Random(11);
    for (int i = 0; i < 6; i++) {
      BigInteger a = new BigInteger(2000 + 3000 * i, rnd);
      BigInteger twos = BigInteger.ONE.shiftLeft(rnd.nextInt(500));
      BigInteger fives = BigInteger.valueOf(5).pow(rnd.nextInt(500));
      BigDecimal x = new BigDecimal(a.multiply(BigInteger.valueOf(3)), 7);
      BigDecimal y = new BigDecimal(twos.multiply(fives).multiply(BigInteger.valueOf(3)), -4);
      BigDecimal q = x.divide(y);
      BigDecimal back = q.multiply(y);
      p("large " + i + " " + q.scale() + " " + q.precision() + " " + q.hashCode() + " "
          + (back.compareTo(x) == 0) + " " + x.divide(y, new MathContext(50)) + " "
          + x.divide(y.add(BigDecimal.ONE), new MathContext(30, RoundingMode.HALF_EVEN)));
    }
  }

  /** With arguments SEED COUNT, only the random table of that seed and size. */
  public static void main(String[] args) {
    if (args.length == 2) {
      randomTable(Long.parseLong(args[0]), Integer.parseInt(args[1]));
      System.out.print(out);
      return;
    }
    texts();
    rounding();
    errors();
    doubles();
    table();
    randomTable(1, 250);
    large();
    System.out.print(out);
  }
}
