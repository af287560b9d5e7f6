package java.util.concurrent.atomic;

import java.lang.reflect.Field;
import java.util.function.IntBinaryOperator;
import java.util.function.IntUnaryOperator;
import sun.misc.Unsafe;
import sun.reflect.Reflection;

/** Atomic updates of a volatile int field of objects of one class, through reflection. */
public abstract class AtomicIntegerFieldUpdater<T> {
  public static <U> AtomicIntegerFieldUpdater<U> newUpdater(Class<U> tclass, String fieldName) {
    return new Checked<U>(tclass, fieldName, Reflection.getCallerClass());
  }

  protected AtomicIntegerFieldUpdater() {}

  public abstract boolean compareAndSet(T obj, int expect, int update);

  public abstract boolean weakCompareAndSet(T obj, int expect, int update);

  public abstract void set(T obj, int newValue);

  public abstract void lazySet(T obj, int newValue);

  public abstract int get(T obj);

  public int getAndSet(T obj, int newValue) {
    int prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, newValue));
    return prev;
  }

  public int getAndIncrement(T obj) {
    return getAndAdd(obj, 1);
  }

  public int getAndDecrement(T obj) {
    return getAndAdd(obj, -1);
  }

  public int getAndAdd(T obj, int delta) {
    int prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, prev + delta));
    return prev;
  }

  public int incrementAndGet(T obj) {
    return getAndAdd(obj, 1) + 1;
  }

  public int decrementAndGet(T obj) {
    return getAndAdd(obj, -1) - 1;
  }

  public int addAndGet(T obj, int delta) {
    return getAndAdd(obj, delta) + delta;
  }

  public final int getAndUpdate(T obj, IntUnaryOperator updateFunction) {
    int prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, updateFunction.applyAsInt(prev)));
    return prev;
  }

  public final int updateAndGet(T obj, IntUnaryOperator updateFunction) {
    int prev;
    int next;
    do {
      prev = get(obj);
      next = updateFunction.applyAsInt(prev);
    } while (!compareAndSet(obj, prev, next));
    return next;
  }

  public final int getAndAccumulate(T obj, int x, IntBinaryOperator accumulatorFunction) {
    int prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, accumulatorFunction.applyAsInt(prev, x)));
    return prev;
  }

  public final int accumulateAndGet(T obj, int x, IntBinaryOperator accumulatorFunction) {
    int prev;
    int next;
    do {
      prev = get(obj);
      next = accumulatorFunction.applyAsInt(prev, x);
    } while (!compareAndSet(obj, prev, next));
    return next;
  }

  /** The updater newUpdater makes: Unsafe on the field's offset, after a receiver check. */
  private static final class Checked<T> extends AtomicIntegerFieldUpdater<T> {
    private static final Unsafe U = Unsafe.getUnsafe();
    private final long offset;
    private final Class<?> receiver;
    private final Class<?> tclass;

    Checked(Class<T> tclass, String fieldName, Class<?> caller) {
      Field f = FieldChecks.find(tclass, fieldName, caller);
      if (f.getType() != int.class) {
        throw new IllegalArgumentException("Must be integer type");
      }
      FieldChecks.checkModifiers(f);
      this.tclass = tclass;
      receiver = FieldChecks.receiverClass(f, tclass, caller);
      offset = U.objectFieldOffset(f);
    }

    private void check(T obj) {
      if (!receiver.isInstance(obj)) {
        throw FieldChecks.receiverFailure(receiver, tclass, obj);
      }
    }

    public boolean compareAndSet(T obj, int expect, int update) {
      check(obj);
      return U.compareAndSwapInt(obj, offset, expect, update);
    }

    public boolean weakCompareAndSet(T obj, int expect, int update) {
      check(obj);
      return U.compareAndSwapInt(obj, offset, expect, update);
    }

    public void set(T obj, int newValue) {
      check(obj);
      U.putIntVolatile(obj, offset, newValue);
    }

    public void lazySet(T obj, int newValue) {
      check(obj);
      U.putOrderedInt(obj, offset, newValue);
    }

    public int get(T obj) {
      check(obj);
      return U.getIntVolatile(obj, offset);
    }

    public int getAndSet(T obj, int newValue) {
      check(obj);
      return U.getAndSetInt(obj, offset, newValue);
    }

    public int getAndAdd(T obj, int delta) {
      check(obj);
      return U.getAndAddInt(obj, offset, delta);
    }
  }
}
