import java.util.Arrays;
import java.util.PrimitiveIterator;
import java.util.Spliterator;
import java.util.SplittableRandom;
import java.util.stream.IntStream;

/** Seeded SplittableRandom sequences: every draw kind, bounds of every shape, splits. */
public class SplitRandoms {
  public static void main(String[] args) {
    long[] seeds = {0L, 1L, -1L, 42L, Long.MIN_VALUE, 0x123456789abcdefL};
    for (long seed : seeds) {
      SplittableRandom r = new SplittableRandom(seed);
      StringBuilder sb = new StringBuilder("seed " + seed + ":");
      sb.append(' ').append(r.nextInt()).append(' ').append(r.nextLong()).append(' ')
          .append(r.nextDouble()).append(' ').append(r.nextBoolean());
      int[] ib = {1, 2, 3, 7, 64, 100, 1 << 30, (1 << 30) + 1, Integer.MAX_VALUE};
      for (int b : ib) {
        sb.append(" i").append(b).append('=').append(r.nextInt(b));
      }
      sb.append(" r=").append(r.nextInt(-5, 5)).append(',').append(r.nextInt(Integer.MIN_VALUE, Integer.MAX_VALUE))
          .append(',').append(r.nextInt(-2000000000, 2000000000)).append(',').append(r.nextInt(10, 12));
      long[] lb = {1L, 3L, 1L << 40, (1L << 62) + 1, Long.MAX_VALUE};
      for (long b : lb) {
        sb.append(" l").append(b).append('=').append(r.nextLong(b));
      }
      sb.append(" lr=").append(r.nextLong(Long.MIN_VALUE, Long.MAX_VALUE)).append(',')
          .append(r.nextLong(-7000000000000000000L, 7000000000000000000L)).append(',').append(r.nextLong(5, 6));
      sb.append(" d=").append(r.nextDouble(3.5)).append(',').append(r.nextDouble(-1e300, 1e300)).append(',')
          .append(r.nextDouble(1.0, Math.nextUp(1.0)));
      SplittableRandom s = r.split();
      sb.append(" split ").append(s.nextLong()).append(' ').append(s.split().nextInt()).append(' ').append(r.nextLong());
      System.out.println(sb);
      long acc = 0;
      for (int i = 0; i < 10000; i++) {
        acc = acc * 31 + r.nextInt(1 + i) + r.nextLong(1 + i * 1000003L) + (long) (r.nextDouble(i + 1.0) * 1000);
      }
      System.out.println("  bulk " + acc);
    }
    String[] bad = {"int 0", "int -1", "range", "long 0", "lrange", "d 0", "d inf", "d nan", "drange", "dinf"};
    SplittableRandom r = new SplittableRandom(7);
    for (String b : bad) {
      try {
        switch (b) {
          case "int 0": r.nextInt(0); break;
          case "int -1": r.nextInt(-1); break;
          case "range": r.nextInt(5, 5); break;
          case "long 0": r.nextLong(0); break;
          case "lrange": r.nextLong(6, 5); break;
          case "d 0": r.nextDouble(0.0); break;
          case "d inf": r.nextDouble(Double.POSITIVE_INFINITY); break;
          case "d nan": r.nextDouble(Double.NaN); break;
          case "drange": r.nextDouble(2.0, 1.0); break;
          default: r.nextDouble(-Double.MAX_VALUE, Double.MAX_VALUE); break;
        }
        System.out.println(b + " ok");
      } catch (IllegalArgumentException e) {
        System.out.println(b + " " + e.getMessage());
      }
    }
    System.out.println("after errors " + r.nextInt());
    streams();
  }

  /** ints, longs and doubles in every overload: the same draws as the next* calls give. */
  static void streams() {
    SplittableRandom r = new SplittableRandom(2024);
    System.out.println("ints " + Arrays.toString(r.ints(4).toArray()));
    System.out.println("ints endless " + Arrays.toString(r.ints().limit(3).toArray()));
    System.out.println("ints ranged " + Arrays.toString(r.ints(5, -3, 4).toArray()));
    System.out.println("ints ranged endless "
        + Arrays.toString(r.ints(Integer.MIN_VALUE, Integer.MAX_VALUE).limit(3).toArray()));
    System.out.println("ints pow2 " + Arrays.toString(r.ints(4, 0, 64).toArray()));
    System.out.println("longs " + Arrays.toString(r.longs(3).toArray()));
    System.out.println("longs endless " + Arrays.toString(r.longs().limit(2).toArray()));
    System.out.println("longs ranged " + Arrays.toString(r.longs(4, -1L << 40, 1L << 41).toArray()));
    System.out.println("longs ranged endless "
        + Arrays.toString(r.longs(Long.MIN_VALUE, Long.MAX_VALUE).limit(3).toArray()));
    System.out.println("doubles " + Arrays.toString(r.doubles(3).toArray()));
    System.out.println("doubles endless " + Arrays.toString(r.doubles().limit(2).toArray()));
    System.out.println("doubles ranged " + Arrays.toString(r.doubles(3, -2.5, 7.0).toArray()));
    System.out.println("doubles ranged endless "
        + Arrays.toString(r.doubles(1.0, Math.nextUp(1.0)).limit(2).toArray()));
    System.out.println("sums " + r.ints(1000, 0, 1000).sum() + " " + r.longs(1000, 0, 1L << 50).sum()
        + " " + r.doubles(1000).sum());
    System.out.println("empty " + r.ints(0).count() + " " + r.longs(0, 1, 2).count() + " "
        + r.doubles(0).count());
    // the stream draws from this generator when it is pulled, not when it is made
    IntStream later = r.ints(3);
    int first = r.nextInt();
    System.out.println("lazy " + first + " " + Arrays.toString(later.toArray()) + " " + r.nextInt());
    PrimitiveIterator.OfLong it = r.longs(2).iterator();
    System.out.println("iterator " + it.nextLong() + " " + r.nextLong() + " " + it.nextLong() + " "
        + it.hasNext());
    Spliterator.OfInt sized = r.ints(5).spliterator();
    Spliterator.OfDouble endless = r.doubles().spliterator();
    System.out.println("characteristics " + Integer.toHexString(sized.characteristics()) + " "
        + sized.estimateSize() + " " + Integer.toHexString(endless.characteristics()) + " "
        + endless.estimateSize());
    String[] bad = {"ints -1", "ints 5,5", "ints -1 range", "longs -1", "longs 6,5", "longs size",
        "doubles -1", "doubles 2,1", "doubles nan", "doubles inf", "doubles huge"};
    for (String b : bad) {
      try {
        switch (b) {
          case "ints -1": r.ints(-1); break;
          case "ints 5,5": r.ints(5, 5); break;
          case "ints -1 range": r.ints(-1, 5, 3); break;
          case "longs -1": r.longs(-1); break;
          case "longs 6,5": r.longs(6L, 5L); break;
          case "longs size": r.longs(3, 6L, 5L); break;
          case "doubles -1": r.doubles(-1); break;
          case "doubles 2,1": r.doubles(2.0, 1.0); break;
          case "doubles nan": r.doubles(3, 0.0, Double.NaN); break;
          case "doubles inf": r.doubles(0.0, Double.POSITIVE_INFINITY); break;
          default: r.doubles(3, -Double.MAX_VALUE, Double.MAX_VALUE); break;
        }
        System.out.println(b + " ok");
      } catch (IllegalArgumentException e) {
        System.out.println(b + " " + e.getMessage());
      }
    }
    System.out.println("after stream errors " + r.nextLong());
  }
}
