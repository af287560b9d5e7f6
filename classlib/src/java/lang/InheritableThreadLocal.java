package java.lang;

/**
 * A thread-local variable whose values pass to the threads created by a thread that holds
 * one: at the new thread's creation, its value is childValue of the parent's.
 */
public class InheritableThreadLocal<T> extends ThreadLocal<T> {
  public InheritableThreadLocal() {}

  /** The child's value for the parent's; the parent's value itself here. */
  protected T childValue(T parentValue) {
    return parentValue;
  }

  @Override
  @SuppressWarnings("unchecked")
  Object childValueOf(Object parentValue) {
    return childValue((T) parentValue);
  }

  @Override
  ThreadLocal.Values valuesOf(Thread t) {
    return t.inheritableThreadLocals;
  }

  @Override
  void setValuesOf(Thread t, ThreadLocal.Values values) {
    t.inheritableThreadLocals = values;
  }
}
