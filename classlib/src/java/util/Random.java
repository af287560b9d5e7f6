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

  private static final String BAD_SIZE = "size must be non-negative";
  private static final String BAD_RANGE = "bound must be greater than origin";

  /** nextInt within [origin, bound), as the API's text gives it. */
  private int rangedInt(int origin, int bound) {
    int n = bound - origin;
    if (n > 0) {
      return nextInt(n) + origin;
    }
    int r;
    do {
      r = nextInt();
    } while (r < origin || r >= bound);
    return r;
  }

  /** nextLong within [origin, bound), as the API's text gives it. */
  private long rangedLong(long origin, long bound) {
    long r = nextLong();
    long n = bound - origin;
    long m = n - 1;
    if ((n & m) == 0L) {
      return (r & m) + origin;
    }
    if (n > 0L) {
      for (long u = r >>> 1; u + m - (r = u % n) < 0L; u = nextLong() >>> 1) {
      }
      return r + origin;
    }
    while (r < origin || r >= bound) {
      r = nextLong();
    }
    return r;
  }

  /** nextDouble within [origin, bound), as the API's text gives it. */
  private double rangedDouble(double origin, double bound) {
    double r = nextDouble();
    r = r * (bound - origin) + origin;
    if (r >= bound) {
      r = Math.nextDown(bound);
    }
    return r;
  }

  /** kind 0: unbounded, 1: ranged; size Long.MAX_VALUE with unsized for the endless forms. */
  private java.util.stream.IntStream intsOf(final long size, final boolean sized,
      final boolean ranged, final int origin, final int bound) {
    Spliterator.OfInt s = new Spliterators.AbstractIntSpliterator(size,
        (sized ? Spliterator.SIZED : 0) | Spliterator.NONNULL | Spliterator.IMMUTABLE) {
      private long left = size;

      @Override
      public boolean tryAdvance(java.util.function.IntConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        if (left <= 0) {
          return false;
        }
        if (sized) {
          left--;
        }
        action.accept(ranged ? rangedInt(origin, bound) : nextInt());
        return true;
      }
    };
    return java.util.stream.StreamSupport.intStream(s, false);
  }

  private java.util.stream.LongStream longsOf(final long size, final boolean sized,
      final boolean ranged, final long origin, final long bound) {
    Spliterator.OfLong s = new Spliterators.AbstractLongSpliterator(size,
        (sized ? Spliterator.SIZED : 0) | Spliterator.NONNULL | Spliterator.IMMUTABLE) {
      private long left = size;

      @Override
      public boolean tryAdvance(java.util.function.LongConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        if (left <= 0) {
          return false;
        }
        if (sized) {
          left--;
        }
        action.accept(ranged ? rangedLong(origin, bound) : nextLong());
        return true;
      }
    };
    return java.util.stream.StreamSupport.longStream(s, false);
  }

  private java.util.stream.DoubleStream doublesOf(final long size, final boolean sized,
      final boolean ranged, final double origin, final double bound) {
    Spliterator.OfDouble s = new Spliterators.AbstractDoubleSpliterator(size,
        (sized ? Spliterator.SIZED : 0) | Spliterator.NONNULL | Spliterator.IMMUTABLE) {
      private long left = size;

      @Override
      public boolean tryAdvance(java.util.function.DoubleConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        if (left <= 0) {
          return false;
        }
        if (sized) {
          left--;
        }
        action.accept(ranged ? rangedDouble(origin, bound) : nextDouble());
        return true;
      }
    };
    return java.util.stream.StreamSupport.doubleStream(s, false);
  }

  private static void checkSize(long size) {
    if (size < 0L) {
      throw new IllegalArgumentException(BAD_SIZE);
    }
  }

  public java.util.stream.IntStream ints(long streamSize) {
    checkSize(streamSize);
    return intsOf(streamSize, true, false, 0, 0);
  }

  public java.util.stream.IntStream ints() {
    return intsOf(Long.MAX_VALUE, false, false, 0, 0);
  }

  public java.util.stream.IntStream ints(long streamSize, int origin, int bound) {
    checkSize(streamSize);
    if (origin >= bound) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return intsOf(streamSize, true, true, origin, bound);
  }

  public java.util.stream.IntStream ints(int origin, int bound) {
    if (origin >= bound) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return intsOf(Long.MAX_VALUE, false, true, origin, bound);
  }

  public java.util.stream.LongStream longs(long streamSize) {
    checkSize(streamSize);
    return longsOf(streamSize, true, false, 0, 0);
  }

  public java.util.stream.LongStream longs() {
    return longsOf(Long.MAX_VALUE, false, false, 0, 0);
  }

  public java.util.stream.LongStream longs(long streamSize, long origin, long bound) {
    checkSize(streamSize);
    if (origin >= bound) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return longsOf(streamSize, true, true, origin, bound);
  }

  public java.util.stream.LongStream longs(long origin, long bound) {
    if (origin >= bound) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return longsOf(Long.MAX_VALUE, false, true, origin, bound);
  }

  public java.util.stream.DoubleStream doubles(long streamSize) {
    checkSize(streamSize);
    return doublesOf(streamSize, true, false, 0, 0);
  }

  public java.util.stream.DoubleStream doubles() {
    return doublesOf(Long.MAX_VALUE, false, false, 0, 0);
  }

  public java.util.stream.DoubleStream doubles(long streamSize, double origin, double bound) {
    checkSize(streamSize);
    if (!(origin < bound)) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return doublesOf(streamSize, true, true, origin, bound);
  }

  public java.util.stream.DoubleStream doubles(double origin, double bound) {
    if (!(origin < bound)) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return doublesOf(Long.MAX_VALUE, false, true, origin, bound);
  }
}
