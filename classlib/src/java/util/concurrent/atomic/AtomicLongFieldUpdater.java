package java.util.concurrent.atomic;

import java.lang.reflect.Field;
import java.util.function.LongBinaryOperator;
import java.util.function.LongUnaryOperator;
import sun.misc.Unsafe;
import sun.reflect.Reflection;

/** Atomic updates of a volatile long field of objects of one class, through reflection. */
public abstract class AtomicLongFieldUpdater<T> {
  public static <U> AtomicLongFieldUpdater<U> newUpdater(Class<U> tclass, String fieldName) {
    return new Checked<U>(tclass, fieldName, Reflection.getCallerClass());
  }

  protected AtomicLongFieldUpdater() {}

  public abstract boolean compareAndSet(T obj, long expect, long update);

  public abstract boolean weakCompareAndSet(T obj, long expect, long update);

  public abstract void set(T obj, long newValue);

  public abstract void lazySet(T obj, long newValue);

  public abstract long get(T obj);

  public long getAndSet(T obj, long newValue) {
    long prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, newValue));
    return prev;
  }

  public long getAndIncrement(T obj) {
    return getAndAdd(obj, 1);
  }

  public long getAndDecrement(T obj) {
    return getAndAdd(obj, -1);
  }

  public long getAndAdd(T obj, long delta) {
    long prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, prev + delta));
    return prev;
  }

  public long incrementAndGet(T obj) {
    return getAndAdd(obj, 1) + 1;
  }

  public long decrementAndGet(T obj) {
    return getAndAdd(obj, -1) - 1;
  }

  public long addAndGet(T obj, long delta) {
    return getAndAdd(obj, delta) + delta;
  }

  public final long getAndUpdate(T obj, LongUnaryOperator updateFunction) {
    long prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, updateFunction.applyAsLong(prev)));
    return prev;
  }

  public final long updateAndGet(T obj, LongUnaryOperator updateFunction) {
    long prev;
    long next;
    do {
      prev = get(obj);
      next = updateFunction.applyAsLong(prev);
    } while (!compareAndSet(obj, prev, next));
    return next;
  }

  public final long getAndAccumulate(T obj, long x, LongBinaryOperator accumulatorFunction) {
    long prev;
    do {
      prev = get(obj);
    } while (!compareAndSet(obj, prev, accumulatorFunction.applyAsLong(prev, x)));
    return prev;
  }

  public final long accumulateAndGet(T obj, long x, LongBinaryOperator accumulatorFunction) {
    long prev;
    long next;
    do {
      prev = get(obj);
      next = accumulatorFunction.applyAsLong(prev, x);
    } while (!compareAndSet(obj, prev, next));
    return next;
  }

  /** The updater newUpdater makes: Unsafe on the field's offset, after a receiver check. */
  private static final class Checked<T> extends AtomicLongFieldUpdater<T> {
    private static final Unsafe U = Unsafe.getUnsafe();
    private final long offset;
    private final Class<?> receiver;
    private final Class<?> tclass;

    Checked(Class<T> tclass, String fieldName, Class<?> caller) {
      Field f = FieldChecks.find(tclass, fieldName, caller);
      if (f.getType() != long.class) {
        throw new IllegalArgumentException("Must be long type");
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

    public boolean compareAndSet(T obj, long expect, long update) {
      check(obj);
      return U.compareAndSwapLong(obj, offset, expect, update);
    }

    public boolean weakCompareAndSet(T obj, long expect, long update) {
      check(obj);
      return U.compareAndSwapLong(obj, offset, expect, update);
    }

    public void set(T obj, long newValue) {
      check(obj);
      U.putLongVolatile(obj, offset, newValue);
    }

    public void lazySet(T obj, long newValue) {
      check(obj);
      U.putOrderedLong(obj, offset, newValue);
    }

    public long get(T obj) {
      check(obj);
      return U.getLongVolatile(obj, offset);
    }

    public long getAndSet(T obj, long newValue) {
      check(obj);
      return U.getAndSetLong(obj, offset, newValue);
    }

    public long getAndAdd(T obj, long delta) {
      check(obj);
      return U.getAndAddLong(obj, offset, delta);
    }
  }
}
