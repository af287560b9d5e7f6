import java.util.SplittableRandom;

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
  }
}
