package java.util.concurrent.atomic;

import java.util.function.LongBinaryOperator;

/**
 * A long combined by a function that threads apply with little contention (see Striped64). The
 * function must be associative and commutative and free of side effects: the order of its
 * applications is not fixed.
 */
public class LongAccumulator extends Striped64 implements java.io.Serializable {
  private static final long serialVersionUID = 7249069246863182397L;

  private final LongBinaryOperator function;
  private final long identity;

  public LongAccumulator(LongBinaryOperator accumulatorFunction, long identity) {
    this.function = accumulatorFunction;
    this.identity = identity;
    base = identity;
  }

  public void accumulate(long x) {
    Cell[] cs = cells;
    if (cs == null) {
      long b = base;
      long r = function.applyAsLong(b, x);
      if (r == b || casBase(b, r)) {
        return;
      }
    } else {
      Cell c = cs[probe() & (cs.length - 1)];
      if (c != null) {
        long v = c.value;
        long r = function.applyAsLong(v, x);
        if (r == v || c.cas(v, r)) {
          return;
        }
      }
    }
    longAccumulate(x, function);
  }

  public long get() {
    long result = base;
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          result = function.applyAsLong(result, c.value);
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

  public long getThenReset() {
    long result = base;
    base = identity;
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          result = function.applyAsLong(result, c.value);
          c.value = identity;
        }
      }
    }
    return result;
  }

  public String toString() {
    return Long.toString(get());
  }

  public long longValue() {
    return get();
  }

  public int intValue() {
    return (int) get();
  }

  public float floatValue() {
    return (float) get();
  }

  public double doubleValue() {
    return (double) get();
  }
}
