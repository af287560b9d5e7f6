package java.util;

/**
 * Count, sum, least, greatest and mean of int values. (Its IntConsumer interface waits for
 * java.util.function's primitive consumers.)
 */
public class IntSummaryStatistics {
  private long count;
  private long sum;
  private int min = Integer.MAX_VALUE;
  private int max = Integer.MIN_VALUE;

  public IntSummaryStatistics() {}

  public void accept(int value) {
    ++count;
    sum += value;
    min = Math.min(min, value);
    max = Math.max(max, value);
  }

  public void combine(IntSummaryStatistics other) {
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

  public final int getMin() {
    return min;
  }

  public final int getMax() {
    return max;
  }

  public final double getAverage() {
    return count > 0 ? (double) sum / count : 0.0d;
  }

  @Override
  public String toString() {
    return getClass().getSimpleName() + "{count=" + count + ", sum=" + sum + ", min=" + min
        + ", average=" + FixedPoint.sixPlaces(getAverage()) + ", max=" + max + "}";
  }
}
