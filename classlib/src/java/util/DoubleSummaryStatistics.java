package java.util;

/**
 * Count, sum, least, greatest and mean of double values. The sum is compensated (Kahan): the
 * low-order part lost by each addition is carried into the next one and taken off at the end,
 * as java 17 reports it; when that yields NaN from infinite inputs, the plain sum answers. (Its
 * DoubleConsumer interface waits for java.util.function's primitive consumers.)
 */
public class DoubleSummaryStatistics {
  private long count;
  private double sum;
  private double sumCompensation;
  private double simpleSum;
  private double min = Double.POSITIVE_INFINITY;
  private double max = Double.NEGATIVE_INFINITY;

  public DoubleSummaryStatistics() {}

  public void accept(double value) {
    ++count;
    simpleSum += value;
    sumWithCompensation(value);
    min = Math.min(min, value);
    max = Math.max(max, value);
  }

  public void combine(DoubleSummaryStatistics other) {
    count += other.count;
    simpleSum += other.simpleSum;
    sumWithCompensation(other.sum);
    sumWithCompensation(-other.sumCompensation);
    min = Math.min(min, other.min);
    max = Math.max(max, other.max);
  }

  private void sumWithCompensation(double value) {
    double corrected = value - sumCompensation;
    double next = sum + corrected;
    sumCompensation = (next - sum) - corrected;
    sum = next;
  }

  public final long getCount() {
    return count;
  }

  public final double getSum() {
    double total = sum - sumCompensation;
    if (Double.isNaN(total) && Double.isInfinite(simpleSum)) {
      return simpleSum;
    }
    return total;
  }

  public final double getMin() {
    return min;
  }

  public final double getMax() {
    return max;
  }

  public final double getAverage() {
    return count > 0 ? getSum() / count : 0.0d;
  }

  @Override
  public String toString() {
    return getClass().getSimpleName() + "{count=" + count + ", sum="
        + FixedPoint.sixPlaces(getSum()) + ", min=" + FixedPoint.sixPlaces(min) + ", average="
        + FixedPoint.sixPlaces(getAverage()) + ", max=" + FixedPoint.sixPlaces(max) + "}";
  }
}
