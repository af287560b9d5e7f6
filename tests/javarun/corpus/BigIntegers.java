import java.math.BigInteger;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;

/**
 * (Doubles and floats are printed by their bits: Double.toString has its own divergence.)
 *
 * BigInteger over tables: edge values (zero, signs, powers of two, the 2^31, 2^32, 2^63 and 2^64
 * boundaries, long decimal texts) and seeded random operands from a few bits to tens of
 * thousands, through every operation, the text forms in every radix, the bytes, the bit
 * operations in two's complement, the conversions, primes, and java's exception texts. Values
 * of thousands of digits are printed whole; the largest products are printed by their hash and
 * checked by division.
 */
public class BigIntegers {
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
    if (o instanceof BigInteger[]) {
      BigInteger[] a = (BigInteger[]) o;
      return a[0] + " r " + a[1];
    }
    if (o instanceof byte[]) {
      StringBuilder sb = new StringBuilder();
      for (byte b : (byte[]) o) {
        sb.append(Integer.toHexString((b & 0xff) | 0x100).substring(1));
      }
      return sb.toString();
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

  static List<BigInteger> edges() {
    List<BigInteger> v = new ArrayList<BigInteger>();
    String[] texts = {"0", "1", "-1", "2", "-2", "3", "10", "-10", "255", "256", "-256",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
        "-4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
        "-9223372036854775809", "18446744073709551615", "18446744073709551616",
        "-18446744073709551616", "1000000000000000000000000000000",
        "-123456789012345678901234567890123456789012345678901234567890",
        "340282366920938463463374607431768211455", "340282366920938463463374607431768211456"};
    for (String s : texts) {
      v.add(new BigInteger(s));
    }
    for (int k = 96; k <= 200; k += 52) {
      v.add(BigInteger.ONE.shiftLeft(k));
      v.add(BigInteger.ONE.shiftLeft(k).negate());
      v.add(BigInteger.ONE.shiftLeft(k).subtract(BigInteger.ONE));
    }
    return v;
  }

  static BigInteger random(Random rnd, int bits) {
    BigInteger b = new BigInteger(bits, rnd);
    return rnd.nextBoolean() ? b.negate() : b;
  }

  static void binary(String n, final BigInteger a, final BigInteger b) {
    String l = n + " ";
    t(l + "add", new Op() { public Object run() { return a.add(b); } });
    t(l + "sub", new Op() { public Object run() { return a.subtract(b); } });
    t(l + "mul", new Op() { public Object run() { return a.multiply(b); } });
    t(l + "divrem", new Op() { public Object run() { return a.divideAndRemainder(b); } });
    t(l + "div", new Op() { public Object run() { return a.divide(b); } });
    t(l + "rem", new Op() { public Object run() { return a.remainder(b); } });
    t(l + "mod", new Op() { public Object run() { return a.mod(b); } });
    t(l + "gcd", new Op() { public Object run() { return a.gcd(b); } });
    t(l + "and", new Op() { public Object run() { return a.and(b); } });
    t(l + "or", new Op() { public Object run() { return a.or(b); } });
    t(l + "xor", new Op() { public Object run() { return a.xor(b); } });
    t(l + "andNot", new Op() { public Object run() { return a.andNot(b); } });
    p(l + "cmp " + a.compareTo(b) + " " + a.equals(b) + " " + a.min(b) + " " + a.max(b));
  }

  static void unary(String n, final BigInteger a) {
    String l = n + " ";
    p(l + a + " sig " + a.signum() + " len " + a.bitLength() + " cnt " + a.bitCount() + " low "
        + a.getLowestSetBit() + " hash " + a.hashCode());
    p(l + "neg " + a.negate() + " abs " + a.abs() + " not " + a.not());
    p(l + "radix " + a.toString(2) + " " + a.toString(8) + " " + a.toString(16) + " "
        + a.toString(36) + " " + a.toString(7) + " " + a.toString(99));
    p(l + "bytes " + show(a.toByteArray()) + " back " + new BigInteger(a.toByteArray()));
    p(l + "int " + a.intValue() + " long " + a.longValue() + " double "
        + Long.toHexString(Double.doubleToLongBits(a.doubleValue())) + " float "
        + Integer.toHexString(Float.floatToIntBits(a.floatValue())));
    t(l + "longExact", new Op() { public Object run() { return a.longValueExact(); } });
    t(l + "intExact", new Op() { public Object run() { return a.intValueExact(); } });
    t(l + "shortExact", new Op() { public Object run() { return a.shortValueExact(); } });
    t(l + "byteExact", new Op() { public Object run() { return a.byteValueExact(); } });
    int[] shifts = {0, 1, 7, 31, 32, 33, 63, 64, 65, 100, -1, -33, -70};
    StringBuilder sb = new StringBuilder();
    for (int s : shifts) {
      sb.append(' ').append(a.shiftLeft(s)).append('/').append(a.shiftRight(s));
    }
    p(l + "shifts" + sb);
    sb.setLength(0);
    int[] bits = {0, 1, 5, 31, 32, 63, 64, 70, 130, 250};
    for (int k : bits) {
      sb.append(' ').append(a.testBit(k) ? 1 : 0).append(',').append(a.setBit(k)).append(',')
          .append(a.clearBit(k)).append(',').append(a.flipBit(k));
    }
    p(l + "bits" + sb);
    sb.setLength(0);
    for (int e = 0; e <= 5; e++) {
      sb.append(' ').append(a.pow(e));
    }
    p(l + "pow" + sb + " prime " + a.isProbablePrime(50));
  }

  static void edgesTable() {
    List<BigInteger> v = edges();
    for (int i = 0; i < v.size(); i++) {
      unary("e" + i, v.get(i));
    }
    for (int i = 0; i < v.size(); i++) {
      for (int j = 0; j < v.size(); j++) {
        binary("e" + i + "," + j, v.get(i), v.get(j));
      }
    }
  }

  static void randomTable(long seed, int count, int maxBits) {
    Random rnd = new Random(seed);
    for (int i = 0; i < count; i++) {
      BigInteger a = random(rnd, 1 + rnd.nextInt(maxBits));
      BigInteger b = random(rnd, 1 + rnd.nextInt(maxBits));
      String n = "r" + seed + "." + i;
      if (i % 8 == 0) {
        unary(n, a);
      }
      binary(n, a, b);
      final BigInteger m = b.abs().add(BigInteger.ONE);
      final BigInteger x = a;
      final BigInteger e = BigInteger.valueOf(rnd.nextInt(1000) - 100);
      t(n + " modPow", new Op() { public Object run() { return x.modPow(e, m); } });
      t(n + " modInverse", new Op() { public Object run() { return x.modInverse(m); } });
    }
  }

  /** Operands past the split thresholds: printed by hash, checked by division. */
  static void largeTable() {
    Random rnd = new Random(77);
    int[] sizes = {1500, 3000, 7000, 8000, 16000, 40000};
    for (int i = 0; i < sizes.length; i++) {
      for (int j = 0; j <= i; j++) {
        BigInteger a = random(rnd, sizes[i] - rnd.nextInt(64));
        BigInteger b = random(rnd, sizes[j] - rnd.nextInt(64));
        BigInteger prod = a.multiply(b);
        BigInteger sq = a.multiply(a);
        BigInteger[] qr = prod.add(a).divideAndRemainder(b);
        BigInteger[] qr2 = a.divideAndRemainder(b.shiftRight(sizes[j] / 3).add(BigInteger.ONE));
        p("large " + sizes[i] + "x" + sizes[j] + " prod " + prod.hashCode() + " sq "
            + sq.hashCode() + " q " + qr[0].hashCode() + " r " + qr[1] .hashCode() + " q2 "
            + qr2[0].hashCode() + " r2 " + qr2[1].hashCode() + " check "
            + qr[0].multiply(b).add(qr[1]).equals(prod.add(a)) + " text "
            + prod.toString().hashCode() + " " + prod.toString(16).hashCode() + " gcd "
            + a.gcd(b).bitLength());
      }
    }
    BigInteger big = BigInteger.valueOf(7).pow(40000);
    String s = big.toString();
    p("7^40000 " + s.length() + " " + s.hashCode() + " " + s.substring(0, 40) + " "
        + s.substring(s.length() - 40) + " parse " + new BigInteger(s).equals(big));
    String digits = "31415926535897932384626433832795028841971693993751";
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < 400; i++) {
      sb.append(digits);
    }
    BigInteger parsed = new BigInteger(sb.toString());
    p("parsed " + parsed.bitLength() + " " + parsed.hashCode() + " "
        + parsed.toString().equals(sb.toString()) + " " + parsed.toString(36).hashCode());
  }

  /** Divisions whose quotient words are all ones or whose top halves are equal. */
  static void structuredDivisions() {
    BigInteger one = BigInteger.ONE;
    int[] sizes = {79, 80, 81, 100, 160, 161, 200, 320, 641};
    for (int n : sizes) {
      int bits = 32 * n;
      BigInteger[] divisors = {one.shiftLeft(bits).subtract(one), one.shiftLeft(bits - 1),
          one.shiftLeft(bits - 1).add(one), one.shiftLeft(bits).subtract(one.shiftLeft(bits / 2)),
          one.shiftLeft(bits - 7).subtract(BigInteger.valueOf(12345))};
      for (int d = 0; d < divisors.length; d++) {
        BigInteger b = divisors[d];
        BigInteger[] dividends = {b.multiply(b).subtract(one), b.multiply(b),
            b.shiftLeft(bits).subtract(one), b.multiply(one.shiftLeft(bits / 2 + 3).subtract(one)).add(b.subtract(one)),
            one.shiftLeft(2 * bits + 160).subtract(one), one.shiftLeft(3 * bits + 7).subtract(b)};
        StringBuilder sb = new StringBuilder();
        for (BigInteger a : dividends) {
          BigInteger[] qr = a.divideAndRemainder(b);
          boolean ok = qr[0].multiply(b).add(qr[1]).equals(a) && qr[1].signum() >= 0
              && qr[1].compareTo(b) < 0;
          sb.append(' ').append(qr[0].hashCode()).append('/').append(qr[1].hashCode())
              .append(ok ? "" : "!");
        }
        p("division " + n + "." + d + sb);
      }
    }
  }

  /** gcds with large common factors, of Fibonacci neighbours (quotients all one), of powers. */
  static void gcds() {
    Random rnd = new Random(19);
    int[] sizes = {70, 100, 1000, 5000, 20000};
    for (int bits : sizes) {
      BigInteger f = new BigInteger(bits, rnd).setBit(0);
      BigInteger x = new BigInteger(bits / 2 + 1, rnd);
      BigInteger y = new BigInteger(bits + 33, rnd);
      BigInteger g = f.multiply(x).gcd(f.multiply(y).negate());
      p("gcd " + bits + " " + g.hashCode() + " " + g.mod(f).signum() + " "
          + g.divide(f).equals(x.gcd(y)));
    }
    BigInteger a = BigInteger.ONE;
    BigInteger b = BigInteger.ONE;
    for (int i = 0; i < 3000; i++) {
      BigInteger t = a.add(b);
      a = b;
      b = t;
      if (i % 500 == 499) {
        p("gcd fib " + i + " " + a.gcd(b) + " " + a.multiply(BigInteger.TEN).gcd(b.multiply(BigInteger.valueOf(15))));
      }
    }
    p("gcd powers " + BigInteger.valueOf(6).pow(500).gcd(BigInteger.valueOf(10).pow(300)).hashCode()
        + " " + BigInteger.ONE.shiftLeft(1000).gcd(BigInteger.ONE.shiftLeft(999).negate()).bitLength()
        + " " + BigInteger.ONE.shiftLeft(100).subtract(BigInteger.ONE).gcd(BigInteger.ONE.shiftLeft(60).subtract(BigInteger.ONE)));
  }

  static void primes() {
    long[] known = {2, 3, 4, 5, 561, 1105, 1729, 2465, 2821, 6601, 8911, 41041, 62745, 63973,
        75361, 101101, 126217, 2147483647L, 2147483649L, 3215031751L, 4294967291L,
        9223372036854775783L, 9223372036854775807L, 1000000007, 999999999989L};
    StringBuilder sb = new StringBuilder();
    for (long k : known) {
      BigInteger b = BigInteger.valueOf(k);
      sb.append(' ').append(k).append(':').append(b.isProbablePrime(100) ? 'P' : 'c')
          .append(b.negate().isProbablePrime(10) ? 'P' : 'c').append(b.isProbablePrime(0) ? 'P' : 'c');
    }
    p("primes" + sb);
    int[] mersenne = {61, 89, 107, 127, 521, 607, 1279, 67, 257, 1021};
    sb.setLength(0);
    for (int k : mersenne) {
      sb.append(' ').append(k).append(':')
          .append(BigInteger.ONE.shiftLeft(k).subtract(BigInteger.ONE).isProbablePrime(20));
    }
    p("mersenne" + sb);
    String[] starts = {"0", "1", "2", "3", "13", "89", "1000000", "2147483647", "4294967290",
        "9223372036854775806", "18446744073709551556", "100000000000000000000000000000000000000"};
    sb.setLength(0);
    for (String s : starts) {
      sb.append(' ').append(new BigInteger(s).nextProbablePrime());
    }
    p("next" + sb);
    BigInteger c = BigInteger.ONE.shiftLeft(300);
    sb.setLength(0);
    for (int i = 0; i < 5; i++) {
      c = c.nextProbablePrime();
      sb.append(' ').append(c.subtract(BigInteger.ONE.shiftLeft(300)));
    }
    p("next 2^300" + sb);
    // Seeded random primes: one Random through many calls, so the draws must be java's.
    Random rnd = new Random(2026);
    int[] sizes = {2, 3, 4, 5, 6, 7, 12, 31, 32, 33, 64, 94, 95, 100, 128, 200, 256, 384};
    for (int bits : sizes) {
      sb.setLength(0);
      sb.append(BigInteger.probablePrime(bits, rnd));
      for (int certainty : new int[] {100, 10, 1, 0, -3}) {
        sb.append(' ').append(new BigInteger(bits, certainty, rnd));
      }
      p("random prime " + bits + " " + sb + " then " + rnd.nextInt());
    }
    t("random prime 1", new Op() {
      public Object run() { return BigInteger.probablePrime(1, new Random(1)); }
    });
    t("random prime 1 cert", new Op() {
      public Object run() { return new BigInteger(1, 5, new Random(1)); }
    });
  }

  static void texts() {
    String[] bad = {"", "-", "+", "1-2", "12a", "a12", "--1", "+-1", " 1", "1 ", "0x10", "-0",
        "+0", "000123", "0000000000000000000000000000007", "12345678901234567890x",
        "1234567890123x4567890", "+123", "-00000000000000000000000000001"};
    for (final String s : bad) {
      t("parse '" + s + "'", new Op() { public Object run() { return new BigInteger(s); } });
    }
    final String[][] radixed = {{"zz", "36"}, {"ZZ", "36"}, {"-101", "2"}, {"777", "8"},
        {"778", "8"}, {"ffffffffffffffffffffffff", "16"}, {"10", "1"}, {"10", "37"},
        {"1g", "16"}, {"123456789abcdefghijklmnopqrstuvwxyz", "36"}};
    for (final String[] r : radixed) {
      t("parse '" + r[0] + "' radix " + r[1],
          new Op() { public Object run() { return new BigInteger(r[0], Integer.parseInt(r[1])); } });
    }
    Random rnd = new Random(5);
    for (int i = 0; i < 200; i++) {
      int radix = 2 + rnd.nextInt(35);
      BigInteger v = random(rnd, 1 + rnd.nextInt(3000));
      String s = v.toString(radix);
      BigInteger back = new BigInteger(s, radix);
      p("radix " + radix + " " + (s.length() > 80 ? s.length() + ":" + s.hashCode() : s) + " "
          + back.equals(v));
    }
    final byte[][] bytes = {{}, {0}, {0, 0, 1}, {-1}, {-1, -1, -1, -1, -1}, {-128, 0, 0, 0, 0},
        {127, -1, -1, -1, -1, -1, -1, -1}, {0, -128}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (final byte[] b : bytes) {
      t("bytes " + show(b), new Op() { public Object run() { return new BigInteger(b); } });
      t("pos " + show(b), new Op() { public Object run() { return new BigInteger(1, b); } });
      t("neg " + show(b), new Op() { public Object run() { return new BigInteger(-1, b); } });
      t("zero " + show(b), new Op() { public Object run() { return new BigInteger(0, b); } });
    }
    t("signum 2", new Op() { public Object run() { return new BigInteger(2, new byte[] {1}); } });
    Random seeded = new Random(42);
    StringBuilder sb = new StringBuilder();
    for (int bits = 0; bits < 80; bits += 3) {
      sb.append(' ').append(new BigInteger(bits, seeded));
    }
    p("random bits" + sb);
    t("random -1", new Op() { public Object run() { return new BigInteger(-1, new Random(1)); } });
    p("valueOf " + BigInteger.valueOf(Long.MIN_VALUE) + " " + BigInteger.valueOf(Long.MAX_VALUE)
        + " " + BigInteger.valueOf(0) + " " + (BigInteger.valueOf(1) == BigInteger.ONE) + " "
        + BigInteger.ZERO + BigInteger.ONE + BigInteger.TEN);
  }

  static void errors() {
    final BigInteger two = BigInteger.valueOf(2);
    Op[] ops = {
      new Op() { public Object run() { return BigInteger.ONE.divide(BigInteger.ZERO); } },
      new Op() { public Object run() { return BigInteger.ONE.remainder(BigInteger.ZERO); } },
      new Op() { public Object run() { return BigInteger.ONE.mod(BigInteger.ZERO); } },
      new Op() { public Object run() { return BigInteger.ONE.mod(BigInteger.valueOf(-3)); } },
      new Op() { public Object run() { return BigInteger.ONE.modPow(BigInteger.ONE, BigInteger.ZERO); } },
      new Op() { public Object run() { return two.modInverse(BigInteger.valueOf(4)); } },
      new Op() { public Object run() { return two.modInverse(BigInteger.valueOf(-4)); } },
      new Op() { public Object run() { return two.modPow(BigInteger.valueOf(-1), BigInteger.valueOf(4)); } },
      new Op() { public Object run() { return two.modPow(BigInteger.valueOf(-3), BigInteger.valueOf(7)); } },
      new Op() { public Object run() { return two.modPow(BigInteger.ZERO, BigInteger.ONE); } },
      new Op() { public Object run() { return BigInteger.ZERO.modPow(BigInteger.ZERO, BigInteger.TEN); } },
      new Op() { public Object run() { return two.modInverse(BigInteger.ONE); } },
      new Op() { public Object run() { return two.pow(-1); } },
      new Op() { public Object run() { return two.testBit(-1); } },
      new Op() { public Object run() { return two.setBit(-1); } },
      new Op() { public Object run() { return two.clearBit(-1); } },
      new Op() { public Object run() { return two.flipBit(-1); } },
      new Op() { public Object run() { return BigInteger.valueOf(-2).nextProbablePrime(); } },
      new Op() { public Object run() { return BigInteger.ONE.shiftLeft(Integer.MAX_VALUE); } },
      new Op() { public Object run() { return BigInteger.valueOf(3).pow(Integer.MAX_VALUE); } },
      new Op() { public Object run() { return BigInteger.ONE.pow(Integer.MAX_VALUE); } },
      new Op() { public Object run() { return BigInteger.valueOf(-1).pow(Integer.MAX_VALUE); } },
      new Op() { public Object run() { return BigInteger.ZERO.pow(0); } },
      new Op() { public Object run() { return BigInteger.ONE.shiftLeft(Integer.MIN_VALUE); } },
      new Op() { public Object run() { return BigInteger.ONE.negate().shiftLeft(Integer.MIN_VALUE); } },
      new Op() { public Object run() { return BigInteger.ONE.shiftRight(Integer.MAX_VALUE); } },
      new Op() { public Object run() { return BigInteger.ONE.negate().shiftRight(Integer.MAX_VALUE); } },
    };
    for (int i = 0; i < ops.length; i++) {
      t("error " + i, ops[i]);
    }
  }

  /** With arguments SEED COUNT MAXBITS, only the random table of that seed and size. */
  public static void main(String[] args) {
    if (args.length == 3) {
      randomTable(Long.parseLong(args[0]), Integer.parseInt(args[1]), Integer.parseInt(args[2]));
      System.out.print(out);
      return;
    }
    texts();
    errors();
    primes();
    edgesTable();
    structuredDivisions();
    gcds();
    randomTable(1, 300, 200);
    randomTable(2, 100, 3000);
    largeTable();
    System.out.print(out);
  }
}
