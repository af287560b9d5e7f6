package java.util.concurrent.atomic;

import java.util.function.IntBinaryOperator;
import java.util.function.IntUnaryOperator;
import sun.misc.Unsafe;

/** An array of ints whose elements are updated atomically. */
public class AtomicIntegerArray implements java.io.Serializable {
  private static final long serialVersionUID = 2862133569453604235L;
  private static final Unsafe U = Unsafe.getUnsafe();

  private final int[] array;

  public AtomicIntegerArray(int length) {
    array = new int[length];
  }

  public AtomicIntegerArray(int[] array) {
    this.array = array.clone();
  }

  private long at(int i) {
    return Atomics.element(int[].class, array.length, i);
  }

  public final int length() {
    return array.length;
  }

  public final int get(int i) {
    return U.getIntVolatile(array, at(i));
  }

  public final void set(int i, int newValue) {
    U.putIntVolatile(array, at(i), newValue);
  }

  public final void lazySet(int i, int newValue) {
    U.putOrderedInt(array, at(i), newValue);
  }

  public final int getAndSet(int i, int newValue) {
    return U.getAndSetInt(array, at(i), newValue);
  }

  public final boolean compareAndSet(int i, int expect, int update) {
    return U.compareAndSwapInt(array, at(i), expect, update);
  }

  public final boolean weakCompareAndSet(int i, int expect, int update) {
    return compareAndSet(i, expect, update);
  }

  public final int getAndIncrement(int i) {
    return U.getAndAddInt(array, at(i), 1);
  }

  public final int getAndDecrement(int i) {
    return U.getAndAddInt(array, at(i), -1);
  }

  public final int getAndAdd(int i, int delta) {
    return U.getAndAddInt(array, at(i), delta);
  }

  public final int incrementAndGet(int i) {
    return U.getAndAddInt(array, at(i), 1) + 1;
  }

  public final int decrementAndGet(int i) {
    return U.getAndAddInt(array, at(i), -1) - 1;
  }

  public final int addAndGet(int i, int delta) {
    return U.getAndAddInt(array, at(i), delta) + delta;
  }

  public final int getAndUpdate(int i, IntUnaryOperator updateFunction) {
    long offset = at(i);
    int prev;
    do {
      prev = U.getIntVolatile(array, offset);
    } while (!U.compareAndSwapInt(array, offset, prev, updateFunction.applyAsInt(prev)));
    return prev;
  }

  public final int updateAndGet(int i, IntUnaryOperator updateFunction) {
    long offset = at(i);
    int prev;
    int next;
    do {
      prev = U.getIntVolatile(array, offset);
      next = updateFunction.applyAsInt(prev);
    } while (!U.compareAndSwapInt(array, offset, prev, next));
    return next;
  }

  public final int getAndAccumulate(int i, int x, IntBinaryOperator accumulatorFunction) {
    long offset = at(i);
    int prev;
    do {
      prev = U.getIntVolatile(array, offset);
    } while (!U.compareAndSwapInt(array, offset, prev, accumulatorFunction.applyAsInt(prev, x)));
    return prev;
  }

  public final int accumulateAndGet(int i, int x, IntBinaryOperator accumulatorFunction) {
    long offset = at(i);
    int prev;
    int next;
    do {
      prev = U.getIntVolatile(array, offset);
      next = accumulatorFunction.applyAsInt(prev, x);
    } while (!U.compareAndSwapInt(array, offset, prev, next));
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
