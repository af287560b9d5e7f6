package java.util.concurrent.atomic;

import java.util.function.DoubleBinaryOperator;
import java.util.function.LongBinaryOperator;
import sun.misc.Unsafe;

/**
 * A long base plus, once threads contend on it, a table of cells (a power of two, up to the
 * processor count rounded up) that threads update at the slot of their probe. A thread that
 * fails a cell's compare-and-swap moves its probe, and the table doubles while it can. Doubles
 * are kept as their raw long bits. The value is the base and every cell, combined.
 */
abstract class Striped64 extends Number {
  private static final long serialVersionUID = 1L;
  private static final Unsafe U = Unsafe.getUnsafe();
  private static final long BASE = Atomics.offset(Striped64.class, "base");
  private static final long BUSY = Atomics.offset(Striped64.class, "cellsBusy");
  static final int NCPU = Runtime.getRuntime().availableProcessors();

  /** One slot of the table; padded so that neighbouring cells rarely share a cache line. */
  static final class Cell {
    private static final long VALUE = Atomics.offset(Cell.class, "value");
    long p0, p1, p2, p3, p4, p5, p6;
    volatile long value;
    long q0, q1, q2, q3, q4, q5, q6;

    Cell(long x) {
      value = x;
    }

    boolean cas(long expect, long update) {
      return U.compareAndSwapLong(this, VALUE, expect, update);
    }
  }

  transient volatile Cell[] cells;
  transient volatile long base;
  // 1 while a thread creates or grows the table.
  transient volatile int cellsBusy;

  Striped64() {}

  final boolean casBase(long expect, long update) {
    return U.compareAndSwapLong(this, BASE, expect, update);
  }

  final boolean casCellsBusy() {
    return U.compareAndSwapInt(this, BUSY, 0, 1);
  }

  /** The probe a thread starts from: a mix of its id, never zero. */
  static int probe() {
    long id = Thread.currentThread().getId();
    int h = (int) (id * 0x9E3779B97F4A7C15L >>> 32);
    return h == 0 ? 1 : h;
  }

  static int advanceProbe(int h) {
    h ^= h << 13;
    h ^= h >>> 17;
    h ^= h << 5;
    return h;
  }

  /** Combines x into the table for a long accumulation (fn null: addition). */
  final void longAccumulate(long x, LongBinaryOperator fn) {
    accumulate(x, fn, null);
  }

  /** Combines x into the table for a double accumulation (fn null: addition). */
  final void doubleAccumulate(double x, DoubleBinaryOperator fn) {
    accumulate(Double.doubleToRawLongBits(x), null, fn == null ? SUM : fn);
  }

  private static final DoubleBinaryOperator SUM = new DoubleBinaryOperator() {
    public double applyAsDouble(double a, double b) {
      return a + b;
    }
  };

  private static long combine(long v, long x, LongBinaryOperator lf, DoubleBinaryOperator df) {
    if (df != null) {
      return Double.doubleToRawLongBits(
          df.applyAsDouble(Double.longBitsToDouble(v), Double.longBitsToDouble(x)));
    }
    return lf == null ? v + x : lf.applyAsLong(v, x);
  }

  private void accumulate(long x, LongBinaryOperator lf, DoubleBinaryOperator df) {
    int h = probe();
    boolean collided = false;
    for (;;) {
      Cell[] cs = cells;
      if (cs != null && cs.length > 0) {
        Cell c = cs[h & (cs.length - 1)];
        if (c == null) {
          if (cellsBusy == 0) {
            Cell fresh = new Cell(x);
            if (cellsBusy == 0 && casCellsBusy()) {
              try {
                Cell[] now = cells;
                int j = h & (now.length - 1);
                if (now[j] == null) {
                  now[j] = fresh;
                  return;
                }
              } finally {
                cellsBusy = 0;
              }
              continue;
            }
          }
          collided = false;
        } else {
          long v = c.value;
          if (c.cas(v, combine(v, x, lf, df))) {
            return;
          }
          if (cs.length >= NCPU || cells != cs) {
            collided = false;
          } else if (!collided) {
            collided = true;
          } else if (cellsBusy == 0 && casCellsBusy()) {
            try {
              if (cells == cs) {
                cells = java.util.Arrays.copyOf(cs, cs.length << 1);
              }
            } finally {
              cellsBusy = 0;
            }
            collided = false;
            continue;
          }
        }
        h = advanceProbe(h);
      } else if (cellsBusy == 0 && cells == cs && casCellsBusy()) {
        try {
          if (cells == cs) {
            Cell[] fresh = new Cell[2];
            fresh[h & 1] = new Cell(x);
            cells = fresh;
            return;
          }
        } finally {
          cellsBusy = 0;
        }
      } else {
        long b = base;
        if (casBase(b, combine(b, x, lf, df))) {
          return;
        }
      }
    }
  }
}
