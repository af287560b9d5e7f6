package java.util.concurrent.atomic;

/**
 * A double sum that threads add to with little contention (see Striped64). The order in which
 * additions combine is not fixed, so the rounding of the sum may vary between runs.
 */
public class DoubleAdder extends Striped64 implements java.io.Serializable {
  private static final long serialVersionUID = 7249069246863182397L;

  public DoubleAdder() {}

  public void add(double x) {
    Cell[] cs = cells;
    if (cs == null) {
      long b = base;
      if (casBase(b, Double.doubleToRawLongBits(Double.longBitsToDouble(b) + x))) {
        return;
      }
    } else {
      Cell c = cs[probe() & (cs.length - 1)];
      if (c != null) {
        long v = c.value;
        if (c.cas(v, Double.doubleToRawLongBits(Double.longBitsToDouble(v) + x))) {
          return;
        }
      }
    }
    doubleAccumulate(x, null);
  }

  public double sum() {
    double sum = Double.longBitsToDouble(base);
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          sum += Double.longBitsToDouble(c.value);
        }
      }
    }
    return sum;
  }

  public void reset() {
    base = 0L;
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          c.value = 0L;
        }
      }
    }
  }

  public double sumThenReset() {
    double sum = Double.longBitsToDouble(base);
    base = 0L;
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          sum += Double.longBitsToDouble(c.value);
          c.value = 0L;
        }
      }
    }
    return sum;
  }

  public String toString() {
    return Double.toString(sum());
  }

  public double doubleValue() {
    return sum();
  }

  public long longValue() {
    return (long) sum();
  }

  public int intValue() {
    return (int) sum();
  }

  public float floatValue() {
    return (float) sum();
  }
}
