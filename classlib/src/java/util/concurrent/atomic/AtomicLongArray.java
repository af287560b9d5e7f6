package java.util.concurrent.atomic;

import java.util.function.LongBinaryOperator;
import java.util.function.LongUnaryOperator;
import sun.misc.Unsafe;

/** An array of longs whose elements are updated atomically. */
public class AtomicLongArray implements java.io.Serializable {
  private static final long serialVersionUID = -2308431214976778248L;
  private static final Unsafe U = Unsafe.getUnsafe();

  private final long[] array;

  public AtomicLongArray(int length) {
    array = new long[length];
  }

  public AtomicLongArray(long[] array) {
    this.array = array.clone();
  }

  private long at(int i) {
    return Atomics.element(long[].class, array.length, i);
  }

  public final int length() {
    return array.length;
  }

  public final long get(int i) {
    return U.getLongVolatile(array, at(i));
  }

  public final void set(int i, long newValue) {
    U.putLongVolatile(array, at(i), newValue);
  }

  public final void lazySet(int i, long newValue) {
    U.putOrderedLong(array, at(i), newValue);
  }

  public final long getAndSet(int i, long newValue) {
    return U.getAndSetLong(array, at(i), newValue);
  }

  public final boolean compareAndSet(int i, long expect, long update) {
    return U.compareAndSwapLong(array, at(i), expect, update);
  }

  public final boolean weakCompareAndSet(int i, long expect, long update) {
    return compareAndSet(i, expect, update);
  }

  public final long getAndIncrement(int i) {
    return U.getAndAddLong(array, at(i), 1);
  }

  public final long getAndDecrement(int i) {
    return U.getAndAddLong(array, at(i), -1);
  }

  public final long getAndAdd(int i, long delta) {
    return U.getAndAddLong(array, at(i), delta);
  }

  public final long incrementAndGet(int i) {
    return U.getAndAddLong(array, at(i), 1) + 1;
  }

  public final long decrementAndGet(int i) {
    return U.getAndAddLong(array, at(i), -1) - 1;
  }

  public final long addAndGet(int i, long delta) {
    return U.getAndAddLong(array, at(i), delta) + delta;
  }

  public final long getAndUpdate(int i, LongUnaryOperator updateFunction) {
    long offset = at(i);
    long prev;
    do {
      prev = U.getLongVolatile(array, offset);
    } while (!U.compareAndSwapLong(array, offset, prev, updateFunction.applyAsLong(prev)));
    return prev;
  }

  public final long updateAndGet(int i, LongUnaryOperator updateFunction) {
    long offset = at(i);
    long prev;
    long next;
    do {
      prev = U.getLongVolatile(array, offset);
      next = updateFunction.applyAsLong(prev);
    } while (!U.compareAndSwapLong(array, offset, prev, next));
    return next;
  }

  public final long getAndAccumulate(int i, long x, LongBinaryOperator accumulatorFunction) {
    long offset = at(i);
    long prev;
    do {
      prev = U.getLongVolatile(array, offset);
    } while (!U.compareAndSwapLong(array, offset, prev, accumulatorFunction.applyAsLong(prev, x)));
    return prev;
  }

  public final long accumulateAndGet(int i, long x, LongBinaryOperator accumulatorFunction) {
    long offset = at(i);
    long prev;
    long next;
    do {
      prev = U.getLongVolatile(array, offset);
      next = accumulatorFunction.applyAsLong(prev, x);
    } while (!U.compareAndSwapLong(array, offset, prev, next));
    return next;
  }

  public String toString() {
    int last = array.length - 1;
    if (last < 0) {
      return "[]";
    }
    StringBuilder b = new StringBuilder().append('[');
    for (int i = 0;; i++) {
      b.append(get(i));
      if (i == last) {
        return b.append(']').toString();
      }
      b.append(',').append(' ');
    }
  }
}
