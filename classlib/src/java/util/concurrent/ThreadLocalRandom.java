package java.util.concurrent;

import java.util.Random;
import java.util.stream.DoubleStream;
import java.util.stream.IntStream;
import java.util.stream.LongStream;

/**
 * A random number generator of the current thread, with no shared state between threads. Each
 * thread's generator is a 64-bit counter advanced by an odd gamma and mixed into its output,
 * seeded from a global sequence when the thread first asks for one. The single instance that
 * {@link #current} hands out reads and writes the calling thread's state.
 */
public class ThreadLocalRandom extends Random {
  private static final long serialVersionUID = -5851777807851030925L;

  private static final long GAMMA = 0x9e3779b97f4a7c15L;
  private static final double DOUBLE_UNIT = 0x1.0p-53;
  private static final float FLOAT_UNIT = 0x1.0p-24f;
  private static final String BAD_BOUND = "bound must be positive";
  private static final String BAD_RANGE = "bound must be greater than origin";
  private static final String BAD_SIZE = "size must be non-negative";

  /** The per-thread state: the seed, and the spare value of the Gaussian pairs. */
  private static final class State {
    long seed;
    double nextGaussian;
    boolean haveNextGaussian;
  }

  private static final java.util.concurrent.atomic.AtomicLong SEEDER =
      new java.util.concurrent.atomic.AtomicLong(
          mix64(System.currentTimeMillis()) ^ mix64(System.nanoTime()));

  private static final ThreadLocal<State> STATE = new ThreadLocal<State>() {
    @Override
    protected State initialValue() {
      State s = new State();
      s.seed = mix64(SEEDER.getAndAdd(0xbb67ae8584caa73bL));
      return s;
    }
  };

  private static final ThreadLocalRandom INSTANCE = new ThreadLocalRandom();

  /** Random's constructor is over before this is set: from then on setSeed refuses. */
  private final boolean initialized;

  private ThreadLocalRandom() {
    initialized = true;
  }

  public static ThreadLocalRandom current() {
    return INSTANCE;
  }

  private static long mix64(long z) {
    z = (z ^ (z >>> 33)) * 0xff51afd7ed558ccdL;
    z = (z ^ (z >>> 33)) * 0xc4ceb9fe1a85ec53L;
    return z ^ (z >>> 33);
  }

  private static int mix32(long z) {
    z = (z ^ (z >>> 33)) * 0xff51afd7ed558ccdL;
    return (int) (((z ^ (z >>> 33)) * 0xc4ceb9fe1a85ec53L) >>> 32);
  }

  private static long nextSeed() {
    State s = STATE.get();
    return s.seed += GAMMA;
  }

  @Override
  public void setSeed(long seed) {
    if (initialized) {
      throw new UnsupportedOperationException();
    }
  }

  @Override
  protected int next(int bits) {
    return mix32(nextSeed()) >>> (32 - bits);
  }

  @Override
  public int nextInt() {
    return mix32(nextSeed());
  }

  @Override
  public int nextInt(int bound) {
    if (bound <= 0) {
      throw new IllegalArgumentException(BAD_BOUND);
    }
    int r = mix32(nextSeed());
    int m = bound - 1;
    if ((bound & m) == 0) {
      return r & m;
    }
    for (int u = r >>> 1; u + m - (r = u % bound) < 0; u = mix32(nextSeed()) >>> 1) {
    }
    return r;
  }

  public int nextInt(int origin, int bound) {
    if (origin >= bound) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return boundedInt(origin, bound);
  }

  private int boundedInt(int origin, int bound) {
    int n = bound - origin;
    if (n > 0) {
      return nextInt(n) + origin;
    }
    int r;
    do {
      r = mix32(nextSeed());
    } while (r < origin || r >= bound);
    return r;
  }

  @Override
  public long nextLong() {
    return mix64(nextSeed());
  }

  public long nextLong(long bound) {
    if (bound <= 0) {
      throw new IllegalArgumentException(BAD_BOUND);
    }
    return boundedLong(0L, bound);
  }

  public long nextLong(long origin, long bound) {
    if (origin >= bound) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return boundedLong(origin, bound);
  }

  private long boundedLong(long origin, long bound) {
    long r = mix64(nextSeed());
    long n = bound - origin;
    long m = n - 1;
    if ((n & m) == 0L) {
      return (r & m) + origin;
    }
    if (n > 0L) {
      for (long u = r >>> 1; u + m - (r = u % n) < 0L; u = mix64(nextSeed()) >>> 1) {
      }
      return r + origin;
    }
    while (r < origin || r >= bound) {
      r = mix64(nextSeed());
    }
    return r;
  }

  @Override
  public double nextDouble() {
    return (mix64(nextSeed()) >>> 11) * DOUBLE_UNIT;
  }

  public double nextDouble(double bound) {
    if (!(bound > 0.0 && bound < Double.POSITIVE_INFINITY)) {
      throw new IllegalArgumentException("bound must be finite and positive");
    }
    double r = nextDouble() * bound;
    return r < bound ? r : Math.nextDown(bound);
  }

  public double nextDouble(double origin, double bound) {
    if (!(origin < bound && bound - origin < Double.POSITIVE_INFINITY)) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
    return boundedDouble(origin, bound);
  }

  private double boundedDouble(double origin, double bound) {
    double r = nextDouble() * (bound - origin) + origin;
    return r < bound ? r : Math.nextDown(bound);
  }

  @Override
  public boolean nextBoolean() {
    return mix32(nextSeed()) < 0;
  }

  @Override
  public float nextFloat() {
    return (mix32(nextSeed()) >>> 8) * FLOAT_UNIT;
  }

  @Override
  public double nextGaussian() {
    State s = STATE.get();
    if (s.haveNextGaussian) {
      s.haveNextGaussian = false;
      return s.nextGaussian;
    }
    double v1;
    double v2;
    double q;
    do {
      v1 = 2 * nextDouble() - 1;
      v2 = 2 * nextDouble() - 1;
      q = v1 * v1 + v2 * v2;
    } while (q >= 1 || q == 0);
    double multiplier = StrictMath.sqrt(-2 * StrictMath.log(q) / q);
    s.nextGaussian = v2 * multiplier;
    s.haveNextGaussian = true;
    return v1 * multiplier;
  }

  private static void checkSize(long size) {
    if (size < 0L) {
      throw new IllegalArgumentException(BAD_SIZE);
    }
  }

  private static void checkRange(boolean ordered) {
    if (!ordered) {
      throw new IllegalArgumentException(BAD_RANGE);
    }
  }

  @Override
  public IntStream ints(long streamSize) {
    checkSize(streamSize);
    return super.ints(streamSize);
  }

  @Override
  public IntStream ints() {
    return super.ints();
  }

  @Override
  public IntStream ints(long streamSize, int randomNumberOrigin, int randomNumberBound) {
    checkSize(streamSize);
    checkRange(randomNumberOrigin < randomNumberBound);
    return super.ints(streamSize, randomNumberOrigin, randomNumberBound);
  }

  @Override
  public IntStream ints(int randomNumberOrigin, int randomNumberBound) {
    checkRange(randomNumberOrigin < randomNumberBound);
    return super.ints(randomNumberOrigin, randomNumberBound);
  }

  @Override
  public LongStream longs(long streamSize) {
    checkSize(streamSize);
    return super.longs(streamSize);
  }

  @Override
  public LongStream longs() {
    return super.longs();
  }

  @Override
  public LongStream longs(long streamSize, long randomNumberOrigin, long randomNumberBound) {
    checkSize(streamSize);
    checkRange(randomNumberOrigin < randomNumberBound);
    return super.longs(streamSize, randomNumberOrigin, randomNumberBound);
  }

  @Override
  public LongStream longs(long randomNumberOrigin, long randomNumberBound) {
    checkRange(randomNumberOrigin < randomNumberBound);
    return super.longs(randomNumberOrigin, randomNumberBound);
  }

  @Override
  public DoubleStream doubles(long streamSize) {
    checkSize(streamSize);
    return super.doubles(streamSize);
  }

  @Override
  public DoubleStream doubles() {
    return super.doubles();
  }

  @Override
  public DoubleStream doubles(long streamSize, double randomNumberOrigin,
      double randomNumberBound) {
    checkSize(streamSize);
    checkRange(randomNumberOrigin < randomNumberBound);
    return super.doubles(streamSize, randomNumberOrigin, randomNumberBound);
  }

  @Override
  public DoubleStream doubles(double randomNumberOrigin, double randomNumberBound) {
    checkRange(randomNumberOrigin < randomNumberBound);
    return super.doubles(randomNumberOrigin, randomNumberBound);
  }
}
