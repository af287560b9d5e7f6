package java.lang;

import java.lang.ref.WeakReference;
import java.util.function.Supplier;

/**
 * A variable of which each thread has its own copy. The copies live in a table held by the
 * Thread object (Thread's threadLocals), so they die with it; the table refers to its
 * ThreadLocal keys weakly, and the entries of collected keys are dropped as the table grows.
 */
public class ThreadLocal<T> {
  private static int nextHash;

  /** Spreads consecutive variables over a table whose size is a power of two. */
  private static synchronized int nextHash() {
    nextHash += 0x61c88647;
    return nextHash;
  }

  /** This variable's place in every table. */
  final int hash = nextHash();

  public ThreadLocal() {}

  /** The value a thread sees before its first set, or after a remove; null here. */
  protected T initialValue() {
    return null;
  }

  /** A variable whose initial value is the supplier's answer. */
  public static <S> ThreadLocal<S> withInitial(Supplier<? extends S> supplier) {
    return new Supplied<S>(supplier);
  }

  @SuppressWarnings("unchecked")
  public T get() {
    Thread t = Thread.currentThread();
    Values values = valuesOf(t);
    if (values != null) {
      Entry e = values.find(this);
      if (e != null) {
        return (T) e.value;
      }
    }
    T value = initialValue();
    set(t, value);
    return value;
  }

  public void set(T value) {
    set(Thread.currentThread(), value);
  }

  private void set(Thread t, T value) {
    Values values = valuesOf(t);
    if (values == null) {
      values = new Values();
      setValuesOf(t, values);
    }
    values.put(this, value);
  }

  public void remove() {
    Values values = valuesOf(Thread.currentThread());
    if (values != null) {
      values.remove(this);
    }
  }

  /** The table of the thread that holds this kind of variable. */
  Values valuesOf(Thread t) {
    return t.threadLocals;
  }

  void setValuesOf(Thread t, Values values) {
    t.threadLocals = values;
  }

  /** A child thread's value of an inheritable variable. */
  Object childValueOf(Object parentValue) {
    throw new UnsupportedOperationException();
  }

  /** A variable whose initial value comes from a supplier. */
  private static final class Supplied<T> extends ThreadLocal<T> {
    private final Supplier<? extends T> supplier;

    Supplied(Supplier<? extends T> supplier) {
      if (supplier == null) {
        throw new NullPointerException();
      }
      this.supplier = supplier;
    }

    @Override
    protected T initialValue() {
      return supplier.get();
    }
  }

  /** One variable's value in one thread's table: a weak reference to the variable. */
  static final class Entry extends WeakReference<ThreadLocal<?>> {
    final int hash;
    Object value;
    Entry next;

    Entry(ThreadLocal<?> key, Object value, Entry next) {
      super(key);
      this.hash = key.hash;
      this.value = value;
      this.next = next;
    }
  }

  /**
   * One thread's values: chained buckets, a power-of-two count of them. Only its own thread
   * uses a table, except while a new thread copies its parent's inheritable one.
   */
  static final class Values {
    private Entry[] buckets = new Entry[16];
    private int size;

    Values() {}

    /** The inheritable values of a new thread: each live entry's childValue. */
    Values(Values parent) {
      for (Entry head : parent.buckets) {
        for (Entry e = head; e != null; e = e.next) {
          ThreadLocal<?> key = e.get();
          if (key != null) {
            put(key, key.childValueOf(e.value));
          }
        }
      }
    }

    Entry find(ThreadLocal<?> key) {
      for (Entry e = buckets[key.hash & (buckets.length - 1)]; e != null; e = e.next) {
        if (e.get() == key) {
          return e;
        }
      }
      return null;
    }

    void put(ThreadLocal<?> key, Object value) {
      Entry e = find(key);
      if (e != null) {
        e.value = value;
        return;
      }
      if (size >= buckets.length * 3 / 4) {
        dropCollected();
        if (size >= buckets.length / 2) {
          grow();
        }
      }
      int i = key.hash & (buckets.length - 1);
      buckets[i] = new Entry(key, value, buckets[i]);
      size++;
    }

    void remove(ThreadLocal<?> key) {
      int i = key.hash & (buckets.length - 1);
      Entry previous = null;
      for (Entry e = buckets[i]; e != null; previous = e, e = e.next) {
        if (e.get() == key) {
          if (previous == null) {
            buckets[i] = e.next;
          } else {
            previous.next = e.next;
          }
          e.clear();
          e.value = null;
          size--;
          return;
        }
      }
    }

    /** Unlinks the entries whose variables have been collected, with their values. */
    private void dropCollected() {
      for (int i = 0; i < buckets.length; i++) {
        Entry previous = null;
        for (Entry e = buckets[i]; e != null; e = e.next) {
          if (e.get() == null) {
            e.value = null;
            size--;
            if (previous == null) {
              buckets[i] = e.next;
            } else {
              previous.next = e.next;
            }
          } else {
            previous = e;
          }
        }
      }
    }

    private void grow() {
      Entry[] old = buckets;
      Entry[] grown = new Entry[old.length * 2];
      for (Entry head : old) {
        Entry e = head;
        while (e != null) {
          Entry next = e.next;
          int i = e.hash & (grown.length - 1);
          e.next = grown[i];
          grown[i] = e;
          e = next;
        }
      }
      buckets = grown;
    }
  }
}
