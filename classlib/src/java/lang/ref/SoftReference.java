package java.lang.ref;

/** A reference the collector clears only when memory runs short. */
public class SoftReference<T> extends Reference<T> {
  /** The soft-reference clock in milliseconds, advanced by the collector. */
  private static long clock;

  /** The clock at the last get; the collector keeps recently used referents. */
  private long timestamp;

  public SoftReference(T referent) {
    super(referent);
    this.timestamp = clock;
  }

  public SoftReference(T referent, ReferenceQueue<? super T> q) {
    super(referent, q);
    this.timestamp = clock;
  }

  @Override
  public T get() {
    T o = super.get();
    if (o != null && timestamp != clock) {
      timestamp = clock;
    }
    return o;
  }
}
