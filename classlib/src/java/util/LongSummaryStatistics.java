package java.util;

/**
 * Count, sum, least, greatest and mean of long values. (Its LongConsumer and IntConsumer
 * interfaces wait for java.util.function's primitive consumers.)
 */
public class LongSummaryStatistics {
  private long count;
  private long sum;
  private long min = Long.MAX_VALUE;
  private long max = Long.MIN_VALUE;

  public LongSummaryStatistics() {}

  public void accept(int value) {
    accept((long) value);
  }

  public void accept(long value) {
    ++count;
    sum += value;
    min = Math.min(min, value);
    max = Math.max(max, value);
  }

  public void combine(LongSummaryStatistics other) {
    count += other.count;
    sum += other.sum;
    min = Math.min(min, other.min);
    max = Math.max(max, other.max);
  }

  public final long getCount() {
    return count;
  }

  public final long getSum() {
    return sum;
  }

  public final long getMin() {
    return min;
  }

  public final long getMax() {
    return max;
  }

  public final double getAverage() {
    return count > 0 ? (double) getSum() / getCount() : 0.0d;
  }

  @Override
  public String toString() {
    return getClass().getSimpleName() + "{count=" + count + ", sum=" + sum + ", min=" + min
        + ", average=" + FixedPoint.sixPlaces(getAverage()) + ", max=" + max + "}";
  }
}
