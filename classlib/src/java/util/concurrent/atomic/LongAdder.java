package java.util.concurrent.atomic;

/** A long sum that threads add to with little contention (see Striped64). */
public class LongAdder extends Striped64 implements java.io.Serializable {
  private static final long serialVersionUID = 7249069246863182397L;

  public LongAdder() {}

  public void add(long x) {
    Cell[] cs = cells;
    if (cs == null) {
      long b = base;
      if (casBase(b, b + x)) {
        return;
      }
    } else {
      Cell c = cs[probe() & (cs.length - 1)];
      if (c != null) {
        long v = c.value;
        if (c.cas(v, v + x)) {
          return;
        }
      }
    }
    longAccumulate(x, null);
  }

  public void increment() {
    add(1L);
  }

  public void decrement() {
    add(-1L);
  }

  public long sum() {
    long sum = base;
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          sum += c.value;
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

  public long sumThenReset() {
    long sum = base;
    base = 0L;
    Cell[] cs = cells;
    if (cs != null) {
      for (Cell c : cs) {
        if (c != null) {
          sum += c.value;
          c.value = 0L;
        }
      }
    }
    return sum;
  }

  public String toString() {
    return Long.toString(sum());
  }

  public long longValue() {
    return sum();
  }

  public int intValue() {
    return (int) sum();
  }

  public float floatValue() {
    return (float) sum();
  }

  public double doubleValue() {
    return (double) sum();
  }
}
