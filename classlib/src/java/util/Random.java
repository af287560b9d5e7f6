package java.util;

/** The 48-bit linear congruential generator that the documented API defines. */
public class Random implements java.io.Serializable {
  private static final long MULTIPLIER = 0x5DEECE66DL;
  private static final long ADDEND = 0xBL;
  private static final long MASK = (1L << 48) - 1;
  private static final double DOUBLE_UNIT = 0x1.0p-53;

  private static long seedUniquifier = 8682522807148012L;

  private long seed;
  private double nextNextGaussian;
  private boolean haveNextNextGaussian = false;

  public Random() {
    this(nextSeedUniquifier() ^ System.nanoTime());
  }

  private static synchronized long nextSeedUniquifier() {
    seedUniquifier *= 1181783497276652981L;
    return seedUniquifier;
  }

  public Random(long seed) {
    this.seed = initialScramble(seed);
  }

  private static long initialScramble(long seed) {
    return (seed ^ MULTIPLIER) & MASK;
  }

  public synchronized void setSeed(long seed) {
    this.seed = initialScramble(seed);
    haveNextNextGaussian = false;
  }

  protected synchronized int next(int bits) {
    seed = (seed * MULTIPLIER + ADDEND) & MASK;
    return (int) (seed >>> (48 - bits));
  }

  public void nextBytes(byte[] bytes) {
    for (int i = 0, len = bytes.length; i < len;) {
      for (int rnd = nextInt(), n = Math.min(len - i, Integer.SIZE / Byte.SIZE); n-- > 0;
          rnd >>= Byte.SIZE) {
        bytes[i++] = (byte) rnd;
      }
    }
  }

  public int nextInt() {
    return next(32);
  }

  public int nextInt(int bound) {
    if (bound <= 0) {
      throw new IllegalArgumentException("bound must be positive");
    }
    if ((bound & -bound) == bound) {
      return (int) ((bound * (long) next(31)) >> 31);
    }
    int bits;
    int val;
    do {
      bits = next(31);
      val = bits % bound;
    } while (bits - val + (bound - 1) < 0);
    return val;
  }

  public long nextLong() {
    return ((long) (next(32)) << 32) + next(32);
  }

  public boolean nextBoolean() {
    return next(1) != 0;
  }

  public float nextFloat() {
    return next(24) / ((float) (1 << 24));
  }

  public double nextDouble() {
    return (((long) (next(26)) << 27) + next(27)) * DOUBLE_UNIT;
  }

  public synchronized double nextGaussian() {
    if (haveNextNextGaussian) {
      haveNextNextGaussian = false;
      return nextNextGaussian;
    }
    double v1;
    double v2;
    double s;
    do {
      v1 = 2 * nextDouble() - 1;
      v2 = 2 * nextDouble() - 1;
      s = v1 * v1 + v2 * v2;
    } while (s >= 1 || s == 0);
    double multiplier = StrictMath.sqrt(-2 * StrictMath.log(s) / s);
    nextNextGaussian = v2 * multiplier;
    haveNextNextGaussian = true;
    return v1 * multiplier;
  }
}
