import java.math.BigDecimal;
import java.math.BigInteger;
import java.math.MathContext;
import java.util.Random;

/**
 * Big-number timings: two numbers of DIGITS decimal digits (from a seeded Random) are parsed,
 * multiplied, squared, printed, divided, and a BigDecimal quotient of DIGITS / 10 digits is
 * taken. Each step is timed as the best of REPEATS runs; the times go to standard error as
 * "step milliseconds", the results' hashes to standard output (the same on every runtime).
 *
 *     java BigNumbers [DIGITS [REPEATS]]
 */
public class BigNumbers {
  interface Step {
    Object run();
  }

  static int repeats;

  static Object time(String name, Step step) {
    Object result = null;
    long best = Long.MAX_VALUE;
    for (int i = 0; i < repeats; i++) {
      long t = System.nanoTime();
      result = step.run();
      best = Math.min(best, System.nanoTime() - t);
    }
    System.err.println(name + " " + best / 1000000.0);
    System.out.println(name + " " + result.hashCode());
    return result;
  }

  static String digits(Random rnd, int n) {
    char[] c = new char[n];
    for (int i = 0; i < n; i++) {
      c[i] = (char) ('0' + rnd.nextInt(10));
    }
    c[0] = (char) ('1' + rnd.nextInt(9));
    return new String(c);
  }

  public static void main(String[] args) {
    final int n = args.length > 0 ? Integer.parseInt(args[0]) : 100000;
    repeats = args.length > 1 ? Integer.parseInt(args[1]) : 3;
    Random rnd = new Random(1);
    final String sa = digits(rnd, n);
    final String sb = digits(rnd, n);
    final BigInteger a = (BigInteger) time("parse", new Step() {
      public Object run() { return new BigInteger(sa); }
    });
    final BigInteger b = new BigInteger(sb);
    final BigInteger p = (BigInteger) time("multiply", new Step() {
      public Object run() { return a.multiply(b); }
    });
    time("square", new Step() {
      public Object run() { return a.multiply(a); }
    });
    time("print", new Step() {
      public Object run() { return p.toString(); }
    });
    time("divide", new Step() {
      public Object run() { return p.add(BigInteger.ONE).divideAndRemainder(b)[1]; }
    });
    final BigDecimal x = new BigDecimal(a, n / 2);
    final BigDecimal y = new BigDecimal(b.shiftRight(b.bitLength() / 2), 3);
    time("decimal-divide", new Step() {
      public Object run() { return x.divide(y, new MathContext(n / 10)); }
    });
    // Products of growing equal sizes, around the split thresholds (in 32-bit words).
    int[] words = {16, 32, 48, 64, 128, 240, 256, 512, 1024, 4096};
    for (final int w : words) {
      final BigInteger u = new BigInteger(32 * w, rnd).setBit(32 * w - 1);
      final BigInteger v = new BigInteger(32 * w, rnd).setBit(32 * w - 1);
      final int loops = Math.max(1, 2000000 / (w * w));
      time("multiply-words-" + w + "x" + loops, new Step() {
        public Object run() {
          BigInteger r = null;
          for (int i = 0; i < loops; i++) {
            r = u.multiply(v);
          }
          return r;
        }
      });
    }
  }
}
