package java.lang;

import java.util.WeakHashMap;

/**
 * A value computed lazily for each class and kept with it. Each ClassValue keeps its own table
 * from classes (held weakly) to their values, outside Class. When threads race to compute a
 * class's value, the first one stored is every thread's answer.
 */
public abstract class ClassValue<T> {
  /** Stands for a computed null in the table. */
  private static final Object NULL = new Object();

  private final WeakHashMap<Class<?>, Object> values = new WeakHashMap<Class<?>, Object>();
  /** Counts removals: a value computed across one is computed again. */
  private int removals;

  protected ClassValue() {}

  /** The value for type, computed on its first use. */
  protected abstract T computeValue(Class<?> type);

  @SuppressWarnings("unchecked")
  public T get(Class<?> type) {
    if (type == null) {
      throw new NullPointerException();
    }
    while (true) {
      int seen;
      synchronized (values) {
        Object v = values.get(type);
        if (v != null) {
          return v == NULL ? null : (T) v;
        }
        seen = removals;
      }
      T computed = computeValue(type);
      synchronized (values) {
        Object v = values.get(type);
        if (v != null) {
          return v == NULL ? null : (T) v;
        }
        if (removals == seen) {
          values.put(type, computed == null ? NULL : computed);
          return computed;
        }
      }
    }
  }

  /** Forgets type's value; the next get computes it again. */
  public void remove(Class<?> type) {
    if (type == null) {
      throw new NullPointerException();
    }
    synchronized (values) {
      values.remove(type);
      removals++;
    }
  }
}
