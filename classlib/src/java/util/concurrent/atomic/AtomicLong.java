package java.util.concurrent.atomic;

import java.util.function.LongBinaryOperator;
import java.util.function.LongUnaryOperator;
import sun.misc.Unsafe;

/** An long updated atomically. */
public class AtomicLong extends Number implements java.io.Serializable {
  private static final long serialVersionUID = 1927816293512124184L;
  private static final Unsafe U = Unsafe.getUnsafe();
  private static final long VALUE = Atomics.offset(AtomicLong.class, "value");

  /** Whether the machine compares and swaps longs without a lock (always, on x86-64). */
  static final boolean VM_SUPPORTS_LONG_CAS = true;
  private volatile long value;

  public AtomicLong(long initialValue) {
    value = initialValue;
  }

  public AtomicLong() {}

  public final long get() {
    return value;
  }

  public final void set(long newValue) {
    value = newValue;
  }

  public final void lazySet(long newValue) {
    U.putOrderedLong(this, VALUE, newValue);
  }

  public final long getAndSet(long newValue) {
    return U.getAndSetLong(this, VALUE, newValue);
  }

  public final boolean compareAndSet(long expect, long update) {
    return U.compareAndSwapLong(this, VALUE, expect, update);
  }

  public final boolean weakCompareAndSet(long expect, long update) {
    return U.compareAndSwapLong(this, VALUE, expect, update);
  }

  public final long getAndIncrement() {
    return U.getAndAddLong(this, VALUE, 1);
  }

  public final long getAndDecrement() {
    return U.getAndAddLong(this, VALUE, -1);
  }

  public final long getAndAdd(long delta) {
    return U.getAndAddLong(this, VALUE, delta);
  }

  public final long incrementAndGet() {
    return U.getAndAddLong(this, VALUE, 1) + 1;
  }

  public final long decrementAndGet() {
    return U.getAndAddLong(this, VALUE, -1) - 1;
  }

  public final long addAndGet(long delta) {
    return U.getAndAddLong(this, VALUE, delta) + delta;
  }

  public final long getAndUpdate(LongUnaryOperator updateFunction) {
    long prev;
    do {
      prev = value;
    } while (!compareAndSet(prev, updateFunction.applyAsLong(prev)));
    return prev;
  }

  public final long updateAndGet(LongUnaryOperator updateFunction) {
    long prev;
    long next;
    do {
      prev = value;
      next = updateFunction.applyAsLong(prev);
    } while (!compareAndSet(prev, next));
    return next;
  }

  public final long getAndAccumulate(long x, LongBinaryOperator accumulatorFunction) {
    long prev;
    do {
      prev = value;
    } while (!compareAndSet(prev, accumulatorFunction.applyAsLong(prev, x)));
    return prev;
  }

  public final long accumulateAndGet(long x, LongBinaryOperator accumulatorFunction) {
    long prev;
    long next;
    do {
      prev = value;
      next = accumulatorFunction.applyAsLong(prev, x);
    } while (!compareAndSet(prev, next));
    return next;
  }

  public String toString() {
    return Long.toString(value);
  }

  public int intValue() {
    return (int) value;
  }

  public long longValue() {
    return value;
  }

  public float floatValue() {
    return (float) value;
  }

  public double doubleValue() {
    return (double) value;
  }
}
