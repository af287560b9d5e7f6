package java.util.concurrent.atomic;

import java.util.function.DoubleBinaryOperator;

/**
 * A double combined by a function that threads apply with little contention (see Striped64).
 * The function must be associative and commutative and free of side effects: the order of its
 * applications is not fixed.
 */
public class DoubleAccumulator extends Striped64 implements java.io.Serializable {
  private static final long serialVersionUID = 7249069246863182397L;

  private final DoubleBinaryOperator function;
  private final long identity;

  public DoubleAccumulator(DoubleBinaryOperator accumulatorFunction, double identity) {
    this.function = accumulatorFunction;
    this.identity = Double.doubleToRawLongBits(identity);
    base = this.identity;
  }

  private long apply(long v, double x) {
    return Double.doubleToRawLongBits(function.applyAsDouble(Double.longBitsToDouble(v), x));
  }

  public void accumulate(double x) {
    Cell[] cs = cells;
    if (cs == null) {
      long b = base;
      long r = apply(b, x);
      if (r == b || casBase(b, r)) {
        return;
      }
    } else {
      Cell c = cs[probe() & (cs.length - 1)];
      if (c != null) {
        long v = c.value;
        long r = apply(v, x);
        if (r == v || c.cas(v, r)) {
          return;
        }
      }
    }
    doubleAccumulate(x, function);
  }

  public double get() {
    double result = Double.longBitsToDouble(base);
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          result = function.applyAsDouble(result, Double.longBitsToDouble(c.value));
        }
      }
    }
    return result;
  }

  public void reset() {
    base = identity;
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          c.value = identity;
        }
      }
    }
  }

  public double getThenReset() {
    double result = Double.longBitsToDouble(base);
    base = identity;
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          result = function.applyAsDouble(result, Double.longBitsToDouble(c.value));
          c.value = identity;
        }
      }
    }
    return result;
  }

  public String toString() {
    return Double.toString(get());
  }

  public double doubleValue() {
    return get();
  }

  public long longValue() {
    return (long) get();
  }

  public int intValue() {
    return (int) get();
  }

  public float floatValue() {
    return (float) get();
  }
}
