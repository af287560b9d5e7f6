package java.util.concurrent.atomic;

import java.lang.reflect.Field;
import java.util.function.BinaryOperator;
import java.util.function.UnaryOperator;
import sun.misc.Unsafe;
import sun.reflect.Reflection;

/** Atomic updates of a volatile reference field of objects of one class, through reflection. */
public abstract class AtomicReferenceFieldUpdater<T, V> {
  public static <U, W> AtomicReferenceFieldUpdater<U, W> newUpdater(Class<U> tclass,
      Class<W> vclass, String fieldName) {
    return new Checked<U, W>(tclass, vclass, fieldName, Reflection.getCallerClass());
  }

  protected AtomicReferenceFieldUpdater() {}

  public abstract boolean compareAndSet(T obj, V expect, V update);

  public abstract boolean weakCompareAndSet(T obj, V expect, V update);

  public abstract void set(T obj, V newValue);

  public abstract void lazySet(T obj, V newValue);

  public abstract V get(T obj);

  public V getAndSet(T obj, V newValue) {
    V prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, newValue));
    return prev;
  }

  public final V getAndUpdate(T obj, UnaryOperator<V> updateFunction) {
    V prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, updateFunction.apply(prev)));
    return prev;
  }

  public final V updateAndGet(T obj, UnaryOperator<V> updateFunction) {
    V prev;
    V next;
    do {
      prev = get(obj);
      next = updateFunction.apply(prev);
    } while (!compareAndSet(obj, prev, next));
    return next;
  }

  public final V getAndAccumulate(T obj, V x, BinaryOperator<V> accumulatorFunction) {
    V prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, accumulatorFunction.apply(prev, x)));
    return prev;
  }

  public final V accumulateAndGet(T obj, V x, BinaryOperator<V> accumulatorFunction) {
    V prev;
    V next;
    do {
      prev = get(obj);
      next = accumulatorFunction.apply(prev, x);
    } while (!compareAndSet(obj, prev, next));
    return next;
  }

  /**
   * The updater newUpdater makes: Unsafe on the field's offset, after receiver and value checks.
   */
  private static final class Checked<T, V> extends AtomicReferenceFieldUpdater<T, V> {
    private static final Unsafe U = Unsafe.getUnsafe();
    private final long offset;
    private final Class<?> receiver;
    private final Class<?> tclass;
    private final Class<V> vclass;

    Checked(Class<T> tclass, Class<V> vclass, String fieldName, Class<?> caller) {
      Field f = FieldChecks.find(tclass, fieldName, caller);
      if (f.getType() != vclass) {
        throw new ClassCastException();
      }
      if (vclass.isPrimitive()) {
        throw new IllegalArgumentException("Must be reference type");
      }
      FieldChecks.checkModifiers(f);
      this.vclass = vclass;
      this.tclass = tclass;
      receiver = FieldChecks.receiverClass(f, tclass, caller);
      offset = U.objectFieldOffset(f);
    }

    private void check(T obj) {
      if (!receiver.isInstance(obj)) {
        throw FieldChecks.receiverFailure(receiver, tclass, obj);
      }
    }

    private void checkValue(V v) {
      if (v != null && !vclass.isInstance(v)) {
        throw new ClassCastException();
      }
    }

    public boolean compareAndSet(T obj, V expect, V update) {
      check(obj);
      checkValue(update);
      return U.compareAndSwapObject(obj, offset, expect, update);
    }

    public boolean weakCompareAndSet(T obj, V expect, V update) {
      return compareAndSet(obj, expect, update);
    }

    public void set(T obj, V newValue) {
      check(obj);
      checkValue(newValue);
      U.putObjectVolatile(obj, offset, newValue);
    }

    public void lazySet(T obj, V newValue) {
      check(obj);
      checkValue(newValue);
      U.putOrderedObject(obj, offset, newValue);
    }

    @SuppressWarnings("unchecked")
    public V get(T obj) {
      check(obj);
      return (V) U.getObjectVolatile(obj, offset);
    }

    @SuppressWarnings("unchecked")
    public V getAndSet(T obj, V newValue) {
      check(obj);
      checkValue(newValue);
      return (V) U.getAndSetObject(obj, offset, newValue);
    }
  }
}
