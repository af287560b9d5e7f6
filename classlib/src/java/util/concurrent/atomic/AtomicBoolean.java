package java.util.concurrent.atomic;

import sun.misc.Unsafe;

/** A boolean updated atomically, held as an int for compare-and-swap. */
public class AtomicBoolean implements java.io.Serializable {
  private static final long serialVersionUID = 4654671469794556979L;
  private static final Unsafe U = Unsafe.getUnsafe();
  private static final long VALUE = Atomics.offset(AtomicBoolean.class, "value");

  private volatile int value;

  public AtomicBoolean(boolean initialValue) {
    value = initialValue ? 1 : 0;
  }

  public AtomicBoolean() {}

  public final boolean get() {
    return value != 0;
  }

  public final boolean compareAndSet(boolean expect, boolean update) {
    return U.compareAndSwapInt(this, VALUE, expect ? 1 : 0, update ? 1 : 0);
  }

  public boolean weakCompareAndSet(boolean expect, boolean update) {
    return compareAndSet(expect, update);
  }

  public final void set(boolean newValue) {
    value = newValue ? 1 : 0;
  }

  public final void lazySet(boolean newValue) {
    U.putOrderedInt(this, VALUE, newValue ? 1 : 0);
  }

  public final boolean getAndSet(boolean newValue) {
    return U.getAndSetInt(this, VALUE, newValue ? 1 : 0) != 0;
  }

  public String toString() {
    return Boolean.toString(get());
  }
}
