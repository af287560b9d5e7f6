package java.util.concurrent.atomic;

import java.util.function.BinaryOperator;
import java.util.function.UnaryOperator;
import sun.misc.Unsafe;

/** An object reference updated atomically. */
public class AtomicReference<V> implements java.io.Serializable {
  private static final long serialVersionUID = -1848883965231344442L;
  private static final Unsafe U = Unsafe.getUnsafe();
  private static final long VALUE = Atomics.offset(AtomicReference.class, "value");

  private volatile V value;

  public AtomicReference(V initialValue) {
    value = initialValue;
  }

  public AtomicReference() {}

  public final V get() {
    return value;
  }

  public final void set(V newValue) {
    value = newValue;
  }

  public final void lazySet(V newValue) {
    U.putOrderedObject(this, VALUE, newValue);
  }

  public final boolean compareAndSet(V expect, V update) {
    return U.compareAndSwapObject(this, VALUE, expect, update);
  }

  public final boolean weakCompareAndSet(V expect, V update) {
    return U.compareAndSwapObject(this, VALUE, expect, update);
  }

  @SuppressWarnings("unchecked")
  public final V getAndSet(V newValue) {
    return (V) U.getAndSetObject(this, VALUE, newValue);
  }

  public final V getAndUpdate(UnaryOperator<V> updateFunction) {
    V prev;
    do {
      prev = value;
    } while (!compareAndSet(prev, updateFunction.apply(prev)));
    return prev;
  }

  public final V updateAndGet(UnaryOperator<V> updateFunction) {
    V prev;
    V next;
    do {
      prev = value;
      next = updateFunction.apply(prev);
    } while (!compareAndSet(prev, next));
    return next;
  }

  public final V getAndAccumulate(V x, BinaryOperator<V> accumulatorFunction) {
    V prev;
    do {
      prev = value;
    } while (!compareAndSet(prev, accumulatorFunction.apply(prev, x)));
    return prev;
  }

  public final V accumulateAndGet(V x, BinaryOperator<V> accumulatorFunction) {
    V prev;
    V next;
    do {
      prev = value;
      next = accumulatorFunction.apply(prev, x);
    } while (!compareAndSet(prev, next));
    return next;
  }

  public String toString() {
    return String.valueOf(value);
  }
}
