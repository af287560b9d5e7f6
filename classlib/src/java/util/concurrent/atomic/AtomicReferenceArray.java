package java.util.concurrent.atomic;

import java.util.function.BinaryOperator;
import java.util.function.UnaryOperator;
import sun.misc.Unsafe;

/** An array of object references whose elements are updated atomically. */
public class AtomicReferenceArray<E> implements java.io.Serializable {
  private static final long serialVersionUID = -6209656149925076980L;
  private static final Unsafe U = Unsafe.getUnsafe();

  // Always an Object[], so that any E may be stored.
  private final Object[] array;

  public AtomicReferenceArray(int length) {
    array = new Object[length];
  }

  public AtomicReferenceArray(E[] array) {
    this.array = java.util.Arrays.copyOf(array, array.length, Object[].class);
  }

  private long at(int i) {
    return Atomics.element(Object[].class, array.length, i);
  }

  public final int length() {
    return array.length;
  }

  @SuppressWarnings("unchecked")
  public final E get(int i) {
    return (E) U.getObjectVolatile(array, at(i));
  }

  public final void set(int i, E newValue) {
    U.putObjectVolatile(array, at(i), newValue);
  }

  public final void lazySet(int i, E newValue) {
    U.putOrderedObject(array, at(i), newValue);
  }

  @SuppressWarnings("unchecked")
  public final E getAndSet(int i, E newValue) {
    return (E) U.getAndSetObject(array, at(i), newValue);
  }

  public final boolean compareAndSet(int i, E expect, E update) {
    return U.compareAndSwapObject(array, at(i), expect, update);
  }

  public final boolean weakCompareAndSet(int i, E expect, E update) {
    return compareAndSet(i, expect, update);
  }

  @SuppressWarnings("unchecked")
  public final E getAndUpdate(int i, UnaryOperator<E> updateFunction) {
    long offset = at(i);
    E prev;
    do {
      prev = (E) U.getObjectVolatile(array, offset);
    } while (!U.compareAndSwapObject(array, offset, prev, updateFunction.apply(prev)));
    return prev;
  }

  @SuppressWarnings("unchecked")
  public final E updateAndGet(int i, UnaryOperator<E> updateFunction) {
    long offset = at(i);
    E prev;
    E next;
    do {
      prev = (E) U.getObjectVolatile(array, offset);
      next = updateFunction.apply(prev);
    } while (!U.compareAndSwapObject(array, offset, prev, next));
    return next;
  }

  @SuppressWarnings("unchecked")
  public final E getAndAccumulate(int i, E x, BinaryOperator<E> accumulatorFunction) {
    long offset = at(i);
    E prev;
    do {
      prev = (E) U.getObjectVolatile(array, offset);
    } while (!U.compareAndSwapObject(array, offset, prev, accumulatorFunction.apply(prev, x)));
    return prev;
  }

  @SuppressWarnings("unchecked")
  public final E accumulateAndGet(int i, E x, BinaryOperator<E> accumulatorFunction) {
    long offset = at(i);
    E prev;
    E next;
    do {
      prev = (E) U.getObjectVolatile(array, offset);
      next = accumulatorFunction.apply(prev, x);
    } while (!U.compareAndSwapObject(array, offset, prev, next));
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
