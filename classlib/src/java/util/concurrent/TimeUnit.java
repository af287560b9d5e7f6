package java.util.concurrent;

/**
 * Units of time from nanoseconds to days, each a number of nanoseconds. Conversions truncate
 * towards zero and saturate at Long.MIN_VALUE and Long.MAX_VALUE.
 */
public enum TimeUnit {
  NANOSECONDS(1L),
  MICROSECONDS(1000L),
  MILLISECONDS(1000L * 1000L),
  SECONDS(1000L * 1000L * 1000L),
  MINUTES(60L * 1000L * 1000L * 1000L),
  HOURS(60L * 60L * 1000L * 1000L * 1000L),
  DAYS(24L * 60L * 60L * 1000L * 1000L * 1000L);

  private final long nanos;

  TimeUnit(long nanos) {
    this.nanos = nanos;
  }

  /** d units of size from expressed in units of size to, truncated and saturated. */
  private static long scale(long d, long from, long to) {
    if (from == to) {
      return d;
    }
    if (from < to) {
      return d / (to / from);
    }
    long ratio = from / to;
    long limit = Long.MAX_VALUE / ratio;
    if (d > limit) {
      return Long.MAX_VALUE;
    }
    if (d < -limit) {
      return Long.MIN_VALUE;
    }
    return d * ratio;
  }

  public long convert(long sourceDuration, TimeUnit sourceUnit) {
    return scale(sourceDuration, sourceUnit.nanos, nanos);
  }

  public long toNanos(long duration) {
    return scale(duration, nanos, NANOSECONDS.nanos);
  }

  public long toMicros(long duration) {
    return scale(duration, nanos, MICROSECONDS.nanos);
  }

  public long toMillis(long duration) {
    return scale(duration, nanos, MILLISECONDS.nanos);
  }

  public long toSeconds(long duration) {
    return scale(duration, nanos, SECONDS.nanos);
  }

  public long toMinutes(long duration) {
    return scale(duration, nanos, MINUTES.nanos);
  }

  public long toHours(long duration) {
    return scale(duration, nanos, HOURS.nanos);
  }

  public long toDays(long duration) {
    return scale(duration, nanos, DAYS.nanos);
  }

  /** The nanoseconds left over after whole milliseconds, for the (millis, nanos) waits. */
  private int excessNanos(long duration, long millis) {
    long n = toNanos(duration) - millis * 1000000L;
    return n < 0 ? 0 : (int) Math.min(n, 999999L);
  }

  public void timedWait(Object obj, long timeout) throws InterruptedException {
    if (timeout > 0) {
      long ms = toMillis(timeout);
      obj.wait(ms, excessNanos(timeout, ms));
    }
  }

  public void timedJoin(Thread thread, long timeout) throws InterruptedException {
    if (timeout > 0) {
      long ms = toMillis(timeout);
      thread.join(ms, excessNanos(timeout, ms));
    }
  }

  public void sleep(long timeout) throws InterruptedException {
    if (timeout > 0) {
      long ms = toMillis(timeout);
      Thread.sleep(ms, excessNanos(timeout, ms));
    }
  }
}
