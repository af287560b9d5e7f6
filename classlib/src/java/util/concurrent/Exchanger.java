package java.util.concurrent;

/**
 * A meeting point where two threads swap objects. The first to come leaves an offer and waits;
 * the second takes it, leaves its own object in the offer and wakes the first. Null objects are
 * exchanged as well.
 */
public class Exchanger<V> {
  private static final class Offer {
    final Object item;
    Object match;
    boolean matched;

    Offer(Object item) {
      this.item = item;
    }
  }

  private final Object lock = new Object();
  /** The offer waiting for a partner, or null. */
  private Offer waiting;

  public Exchanger() {}

  @SuppressWarnings("unchecked")
  private V meet(V x, boolean timed, long nanos) throws InterruptedException, TimeoutException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    synchronized (lock) {
      Offer other = waiting;
      if (other != null) {
        waiting = null;
        other.match = x;
        other.matched = true;
        lock.notifyAll();
        return (V) other.item;
      }
      Offer mine = new Offer(x);
      waiting = mine;
      long deadline = timed ? System.nanoTime() + nanos : 0L;
      try {
        while (!mine.matched) {
          if (timed) {
            if (nanos <= 0L) {
              waiting = null;
              throw new TimeoutException();
            }
            lock.wait(nanos / 1000000L, (int) (nanos % 1000000L));
            nanos = deadline - System.nanoTime();
          } else {
            lock.wait();
          }
        }
      } catch (InterruptedException e) {
        if (mine.matched) {
          // The partner came first: keep its object, keep the interrupt for later.
          Thread.currentThread().interrupt();
          return (V) mine.match;
        }
        waiting = null;
        throw e;
      }
      return (V) mine.match;
    }
  }

  public V exchange(V x) throws InterruptedException {
    try {
      return meet(x, false, 0L);
    } catch (TimeoutException e) {
      throw new Error(e);
    }
  }

  public V exchange(V x, long timeout, TimeUnit unit)
      throws InterruptedException, TimeoutException {
    return meet(x, true, unit.toNanos(timeout));
  }
}
