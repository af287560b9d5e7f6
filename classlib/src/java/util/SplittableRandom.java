package java.util;

/**
 * The SplitMix generator: a 64-bit seed advanced by an odd gamma at each draw and mixed into
 * the output; {@code split} starts a generator of its own seed and gamma drawn from this one.
 * Bounded draws take the unsigned half of a draw modulo the range and draw again when the
 * remainder falls in the incomplete last stretch; a power-of-two range takes the low bits.
 */
public final class SplittableRandom {
  private static final long GOLDEN_GAMMA = 0x9e3779b97f4a7c15L;
  private static final double DOUBLE_UNIT = 0x1.0p-53;

  private static long nextDefault = mix64(System.currentTimeMillis()) ^ mix64(System.nanoTime());

  private long seed;
  private final long gamma;

  private SplittableRandom(long seed, long gamma) {
    this.seed = seed;
    this.gamma = gamma;
  }

  public SplittableRandom(long seed) {
    this(seed, GOLDEN_GAMMA);
  }

  public SplittableRandom() {
    long s = nextDefaultSeed();
    this.seed = mix64(s);
    this.gamma = mixGamma(s + GOLDEN_GAMMA);
  }

  private static synchronized long nextDefaultSeed() {
    long s = nextDefault;
    nextDefault += 2 * GOLDEN_GAMMA;
    return s;
  }

  private static long mix64(long z) {
    z = (z ^ (z >>> 30)) * 0xbf58476d1ce4e5b9L;
    z = (z ^ (z >>> 27)) * 0x94d049bb133111ebL;
    return z ^ (z >>> 31);
  }

  private static int mix32(long z) {
    z = (z ^ (z >>> 33)) * 0x62a9d9ed799705f5L;
    return (int) (((z ^ (z >>> 28)) * 0xcb24d0a5c88c35b3L) >>> 32);
  }

  /** An odd gamma with enough bit transitions to mix well. */
  private static long mixGamma(long z) {
    z = (z ^ (z >>> 33)) * 0xff51afd7ed558ccdL;
    z = (z ^ (z >>> 33)) * 0xc4ceb9fe1a85ec53L;
    z = (z ^ (z >>> 33)) | 1L;
    int transitions = Long.bitCount(z ^ (z >>> 1));
    return transitions < 24 ? z ^ 0xaaaaaaaaaaaaaaaaL : z;
  }

  private long nextSeed() {
    return seed += gamma;
  }

  public SplittableRandom split() {
    return new SplittableRandom(nextLong(), mixGamma(nextSeed()));
  }

  public int nextInt() {
    return mix32(nextSeed());
  }

  public int nextInt(int bound) {
    if (bound <= 0) {
      throw new IllegalArgumentException("bound must be positive");
    }
    return boundedInt(nextInt(), 0, bound);
  }

  public int nextInt(int origin, int bound) {
    if (origin >= bound) {
      throw new IllegalArgumentException("bound must be greater than origin");
    }
    return boundedInt(nextInt(), origin, bound);
  }

  private int boundedInt(int r, int origin, int bound) {
    int n = bound - origin;
    int m = n - 1;
    if ((n & m) == 0) {
      return (r & m) + origin;
    }
    if (n > 0) {
      int u = r >>> 1;
      while (u + m - (r = u % n) < 0) {
        u = nextInt() >>> 1;
      }
      return r + origin;
    }
    while (r < origin || r >= bound) {
      r = nextInt();
    }
    return r;
  }

  public long nextLong() {
    return mix64(nextSeed());
  }

  public long nextLong(long bound) {
    if (bound <= 0) {
      throw new IllegalArgumentException("bound must be positive");
    }
    return boundedLong(nextLong(), 0, bound);
  }

  public long nextLong(long origin, long bound) {
    if (origin >= bound) {
      throw new IllegalArgumentException("bound must be greater than origin");
    }
    return boundedLong(nextLong(), origin, bound);
  }

  private long boundedLong(long r, long origin, long bound) {
    long n = bound - origin;
    long m = n - 1;
    if ((n & m) == 0L) {
      return (r & m) + origin;
    }
    if (n > 0L) {
      long u = r >>> 1;
      while (u + m - (r = u % n) < 0L) {
        u = nextLong() >>> 1;
      }
      return r + origin;
    }
    while (r < origin || r >= bound) {
      r = nextLong();
    }
    return r;
  }

  public double nextDouble() {
    return (nextLong() >>> 11) * DOUBLE_UNIT;
  }

  public double nextDouble(double bound) {
    if (!(bound > 0.0 && bound < Double.POSITIVE_INFINITY)) {
      throw new IllegalArgumentException("bound must be finite and positive");
    }
    return boundedDouble(nextDouble(), 0.0, bound);
  }

  public double nextDouble(double origin, double bound) {
    if (!(origin < bound && bound - origin < Double.POSITIVE_INFINITY)) {
      throw new IllegalArgumentException("bound must be greater than origin");
    }
    return boundedDouble(nextDouble(), origin, bound);
  }

  private static double boundedDouble(double r, double origin, double bound) {
    r = r * (bound - origin) + origin;
    if (r >= bound) {
      r = Math.nextDown(bound);
    }
    return r;
  }

  public boolean nextBoolean() {
    return mix32(nextSeed()) < 0;
  }

  // ---- streams: each element is the next draw of this generator, taken as the stream pulls it

  private static final String BAD_SIZE = "size must be non-negative";
  private static final String BAD_RANGE = "bound must be greater than origin";
  private static final int STREAM_CHARACTERISTICS = Spliterator.SIZED | Spliterator.SUBSIZED
      | Spliterator.NONNULL | Spliterator.IMMUTABLE;

  private static void checkSize(long size) {
    if (size < 0L) {
      throw new IllegalArgumentException(BAD_SIZE);
    }
  }

  /** Draws of nextInt(), or of nextInt(origin, bound) when ranged. */
  private java.util.stream.IntStream intsOf(final long size, final boolean ranged,
      final int origin, final int bound) {
    Spliterator.OfInt s = new Spliterators.AbstractIntSpliterator(size, STREAM_CHARACTERISTICS) {
      private long left = size;

      @Override
      public boolean tryAdvance(java.util.function.IntConsumer action) {
        Objects.requireNonNull(action);
        if (left <= 0L) {
          return false;
        }
        left--;
        action.accept(ranged ? boundedInt(nextInt(), origin, bound) : nextInt());
        return true;
      }

      @Override
      public long estimateSize() {
        return left;
      }

      @Override
      public Spliterator.OfInt trySplit() {
        // a split would draw ahead of the elements not yet taken; streams here run in order
        return null;
      }
    };
    return java.util.stream.StreamSupport.intStream(s, false);
  }

  /** Draws of nextLong(), or of nextLong(origin, bound) when ranged. */
  private java.util.stream.LongStream longsOf(final long size, final boolean ranged,
      final long origin, final long bound) {
    Spliterator.OfLong s = new Spliterators.AbstractLongSpliterator(size, STREAM_CHARACTERISTICS) {
      private long left = size;

      @Override
      public boolean tryAdvance(java.util.function.LongConsumer action) {
        Objects.requireNonNull(action);
        if (left <= 0L) {
          return false;
        }
        left--;
        action.accept(ranged ? boundedLong(nextLong(), origin, bound) : nextLong());
        return true;
      }

      @Override
      public long estimateSize() {
        return left;
      }

      @Override
      public Spliterator.OfLong trySplit() {
        return null;
      }
    };
    return java.util.stream.StreamSupport.longStream(s, false);
  }

  /** Draws of nextDouble(), or of nextDouble(origin, bound) when ranged. */
  private java.util.stream.DoubleStream doublesOf(final long size, final boolean ranged,
      final double origin, final double bound) {
    Spliterator.OfDouble s =
        new Spliterators.AbstractDoubleSpliterator(size, STREAM_CHARACTERISTICS) {
          private long left = size;

          @Override
          public boolean tryAdvance(java.util.function.DoubleConsumer action) {
            Objects.requireNonNull(action);
            if (left <= 0L) {
              return false;
            }
            left--;
            action.accept(ranged ? boundedDouble(nextDouble(), origin, bound) : nextDouble());
            return true;
          }

          @Override
          public long estimateSize() {
            return left;
          }

          @Override
          public Spliterator.OfDouble trySplit() {
            return null;
          }
        };
    return java.util.stream.StreamSupport.doubleStream(s, false);
  }

  private static void checkRange(double origin, double bound) {
    if (!(origin < bound && bound - origin < Double.POSITIVE_INFINITY)) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
  }

  public java.util.stream.IntStream ints(long streamSize) {
    checkSize(streamSize);
    return intsOf(streamSize, false, 0, 0);
  }

  public java.util.stream.IntStream ints() {
    return intsOf(Long.MAX_VALUE, false, 0, 0);
  }

  public java.util.stream.IntStream ints(long streamSize, int origin, int bound) {
    checkSize(streamSize);
    if (origin >= bound) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return intsOf(streamSize, true, origin, bound);
  }

  public java.util.stream.IntStream ints(int origin, int bound) {
    return ints(Long.MAX_VALUE, origin, bound);
  }

  public java.util.stream.LongStream longs(long streamSize) {
    checkSize(streamSize);
    return longsOf(streamSize, false, 0L, 0L);
  }

  public java.util.stream.LongStream longs() {
    return longsOf(Long.MAX_VALUE, false, 0L, 0L);
  }

  public java.util.stream.LongStream longs(long streamSize, long origin, long bound) {
    checkSize(streamSize);
    if (origin >= bound) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return longsOf(streamSize, true, origin, bound);
  }

  public java.util.stream.LongStream longs(long origin, long bound) {
    return longs(Long.MAX_VALUE, origin, bound);
  }

  public java.util.stream.DoubleStream doubles(long streamSize) {
    checkSize(streamSize);
    return doublesOf(streamSize, false, 0.0, 0.0);
  }

  public java.util.stream.DoubleStream doubles() {
    return doublesOf(Long.MAX_VALUE, false, 0.0, 0.0);
  }

  public java.util.stream.DoubleStream doubles(long streamSize, double origin, double bound) {
    checkSize(streamSize);
    checkRange(origin, bound);
    return doublesOf(streamSize, true, origin, bound);
  }

  public java.util.stream.DoubleStream doubles(double origin, double bound) {
    return doubles(Long.MAX_VALUE, origin, bound);
  }
}
