package java.lang.ref;

/** The queue to which the collector's registered reference objects are appended. */
public class ReferenceQueue<T> {
  /** The queue of references registered with none. */
  static final ReferenceQueue<Object> NULL = new Marker<>();
  /** The queue of references already enqueued. */
  static final ReferenceQueue<Object> ENQUEUED = new Marker<>();

  private static final class Marker<S> extends ReferenceQueue<S> {
    @Override
    boolean enqueue(Reference<? extends S> r) {
      return false;
    }
  }

  private final Object lock = new Object();
  private volatile Reference<? extends T> head;
  private long queueLength;

  public ReferenceQueue() {}

  boolean enqueue(Reference<? extends T> r) {
    synchronized (lock) {
      ReferenceQueue<?> queue = r.queue;
      if (queue == NULL || queue == ENQUEUED) {
        return false;
      }
      r.queue = ENQUEUED;
      r.next = (head == null) ? r : head;
      head = r;
      queueLength++;
      lock.notifyAll();
      return true;
    }
  }

  @SuppressWarnings("unchecked")
  private Reference<? extends T> reallyPoll() {
    Reference<? extends T> r = head;
    if (r == null) {
      return null;
    }
    Reference<? extends T> following = (Reference<? extends T>) r.next;
    head = (following == r) ? null : following;
    r.queue = NULL;
    r.next = r;
    queueLength--;
    return r;
  }

  public Reference<? extends T> poll() {
    if (head == null) {
      return null;
    }
    synchronized (lock) {
      return reallyPoll();
    }
  }

  public Reference<? extends T> remove(long timeout)
      throws IllegalArgumentException, InterruptedException {
    if (timeout < 0) {
      throw new IllegalArgumentException("Negative timeout value");
    }
    synchronized (lock) {
      Reference<? extends T> r = reallyPoll();
      if (r != null) {
        return r;
      }
      long start = (timeout == 0) ? 0 : System.nanoTime();
      while (true) {
        lock.wait(timeout);
        r = reallyPoll();
        if (r != null) {
          return r;
        }
        if (timeout != 0) {
          long end = System.nanoTime();
          timeout -= (end - start) / 1000000;
          if (timeout <= 0) {
            return null;
          }
          start = end;
        }
      }
    }
  }

  public Reference<? extends T> remove() throws InterruptedException {
    return remove(0);
  }
}
