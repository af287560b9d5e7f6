package java.lang.ref;

/**
 * The base of reference objects. The collector reads referent, next and discovered by layout:
 * referent must stay the lowest-offset reference field, and the four reference fields keep
 * their declaration order (referent, queue, next, discovered).
 */
public abstract class Reference<T> {
  private T referent;
  /** The queue this reference is enqueued on; NULL once enqueued, ENQUEUED while on it. */
  volatile ReferenceQueue<? super T> queue;
  /** Non-null once pending or enqueued; a pending reference links to itself. */
  volatile Reference<?> next;
  /** Link of the collector's discovered and pending lists. */
  private transient Reference<T> discovered;

  /** Guards the pending list, which the collector fills. */
  private static final Object lock = new Object();
  /** Head of the pending list, set by the collector. */
  private static Reference<Object> pending;

  Reference(T referent) {
    this(referent, null);
  }

  Reference(T referent, ReferenceQueue<? super T> queue) {
    this.referent = referent;
    this.queue = queue == null ? ReferenceQueue.NULL : queue;
  }

  public T get() {
    return referent;
  }

  public void clear() {
    referent = null;
  }

  public boolean isEnqueued() {
    return queue == ReferenceQueue.ENQUEUED;
  }

  public boolean enqueue() {
    return queue.enqueue(this);
  }

  /**
   * Takes the pending list's head, clears its link and enqueues it; answers whether one was
   * handled. With waitForNotify, waits on the lock while the list is empty.
   */
  static boolean tryHandlePending(boolean waitForNotify) {
    Reference<Object> r;
    synchronized (lock) {
      if (pending == null) {
        if (waitForNotify) {
          try {
            lock.wait();
          } catch (InterruptedException ignored) {
            // Looked at again by the caller's loop.
          }
        }
        return waitForNotify;
      }
      r = pending;
      Reference<Object> following = r.discovered;
      pending = (following == r) ? null : following;
      r.discovered = null;
    }
    ReferenceQueue<? super Object> q = r.queue;
    if (q != ReferenceQueue.NULL) {
      q.enqueue(r);
    }
    return true;
  }

  /** The thread that moves references from the collector's pending list to their queues. */
  private static final class ReferenceHandler extends Thread {
    ReferenceHandler(ThreadGroup g, String name) {
      super(g, name);
    }

    @Override
    public void run() {
      while (true) {
        try {
          tryHandlePending(true);
        } catch (Throwable dropped) {
          // An enqueue that failed (no memory for the queue's work): the references still
          // pending are taken on the next round, so the handler lives on.
        }
      }
    }
  }

  /**
   * Starts the reference handler in the root thread group: a daemon at the highest priority.
   * Called once by the start-up code, from the main thread, before collections can run.
   */
  static void startHandler() {
    ThreadGroup tg = Thread.currentThread().getThreadGroup();
    while (tg.getParent() != null) {
      tg = tg.getParent();
    }
    Thread handler = new ReferenceHandler(tg, "Reference Handler");
    handler.setPriority(Thread.MAX_PRIORITY);
    handler.setDaemon(true);
    handler.start();
  }
}
