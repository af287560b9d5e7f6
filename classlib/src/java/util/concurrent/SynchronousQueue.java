package java.util.concurrent;

import java.util.AbstractQueue;
import java.util.ArrayDeque;
import java.util.Collection;
import java.util.Collections;
import java.util.Iterator;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;

/**
 * A queue with no room: each insertion waits for a removal by another thread and each removal
 * for an insertion. Waiting putters and takers are kept under one lock, each with its own
 * condition; the fair form matches the longest-waiting one first, the default one the newest.
 */
public class SynchronousQueue<E> extends AbstractQueue<E>
    implements BlockingQueue<E>, java.io.Serializable {
  private static final long serialVersionUID = -3223113410248163686L;

  /** A waiting putter (its item) or taker (the item handed to it). */
  private static final class Waiter {
    Object item;
    boolean done;
    final Condition wakeup;

    Waiter(Object item, Condition wakeup) {
      this.item = item;
      this.wakeup = wakeup;
    }
  }

  private final boolean fair;
  private final ReentrantLock lock;
  private final ArrayDeque<Waiter> putters = new ArrayDeque<Waiter>();
  private final ArrayDeque<Waiter> takers = new ArrayDeque<Waiter>();

  public SynchronousQueue() {
    this(false);
  }

  public SynchronousQueue(boolean fair) {
    this.fair = fair;
    this.lock = new ReentrantLock(fair);
  }

  private Waiter partner(ArrayDeque<Waiter> waiting) {
    return fair ? waiting.pollFirst() : waiting.pollLast();
  }

  /**
   * Hands e to a taker, or takes from a putter when e is null. With wait false only a waiting
   * partner is matched; otherwise the caller waits for one, up to nanos when timed. Answers the
   * item taken (or e itself, for a putter), or null when none was matched.
   */
  private Object transfer(Object e, boolean wait, boolean timed, long nanos)
      throws InterruptedException {
    boolean putting = e != null;
    if (Thread.interrupted() && wait) {
      throw new InterruptedException();
    }
    lock.lock();
    try {
      Waiter other = partner(putting ? takers : putters);
      if (other != null) {
        Object got = other.item;
        other.item = e;
        other.done = true;
        other.wakeup.signal();
        return putting ? e : got;
      }
      if (!wait || (timed && nanos <= 0L)) {
        return null;
      }
      Waiter me = new Waiter(e, lock.newCondition());
      ArrayDeque<Waiter> queue = putting ? putters : takers;
      queue.addLast(me);
      try {
        while (!me.done) {
          if (!timed) {
            me.wakeup.await();
          } else {
            if (nanos <= 0L) {
              queue.remove(me);
              return null;
            }
            nanos = me.wakeup.awaitNanos(nanos);
          }
        }
      } catch (InterruptedException ie) {
        if (!me.done) {
          queue.remove(me);
          throw ie;
        }
        Thread.currentThread().interrupt();
      }
      return putting ? e : me.item;
    } finally {
      lock.unlock();
    }
  }

  private static void checkNotNull(Object e) {
    if (e == null) {
      throw new NullPointerException();
    }
  }

  @Override
  public void put(E e) throws InterruptedException {
    checkNotNull(e);
    transfer(e, true, false, 0L);
  }

  @Override
  public boolean offer(E e, long timeout, TimeUnit unit) throws InterruptedException {
    checkNotNull(e);
    if (transfer(e, true, true, unit.toNanos(timeout)) != null) {
      return true;
    }
    if (!Thread.interrupted()) {
      return false;
    }
    throw new InterruptedException();
  }

  @Override
  public boolean offer(E e) {
    checkNotNull(e);
    try {
      return transfer(e, false, false, 0L) != null;
    } catch (InterruptedException ie) {
      throw new Error(ie);
    }
  }

  @Override
  @SuppressWarnings("unchecked")
  public E take() throws InterruptedException {
    return (E) transfer(null, true, false, 0L);
  }

  @Override
  @SuppressWarnings("unchecked")
  public E poll(long timeout, TimeUnit unit) throws InterruptedException {
    E e = (E) transfer(null, true, true, unit.toNanos(timeout));
    if (e != null || !Thread.interrupted()) {
      return e;
    }
    throw new InterruptedException();
  }

  @Override
  @SuppressWarnings("unchecked")
  public E poll() {
    try {
      return (E) transfer(null, false, false, 0L);
    } catch (InterruptedException ie) {
      throw new Error(ie);
    }
  }

  @Override
  public boolean isEmpty() {
    return true;
  }

  @Override
  public int size() {
    return 0;
  }

  @Override
  public int remainingCapacity() {
    return 0;
  }

  @Override
  public void clear() {}

  @Override
  public boolean contains(Object o) {
    return false;
  }

  @Override
  public boolean remove(Object o) {
    return false;
  }

  @Override
  public boolean containsAll(Collection<?> c) {
    return c.isEmpty();
  }

  @Override
  public boolean removeAll(Collection<?> c) {
    return false;
  }

  @Override
  public boolean retainAll(Collection<?> c) {
    return false;
  }

  @Override
  public E peek() {
    return null;
  }

  @Override
  public Iterator<E> iterator() {
    return Collections.emptyIterator();
  }

  @Override
  public Spliterator<E> spliterator() {
    return Spliterators.emptySpliterator();
  }

  @Override
  public Object[] toArray() {
    return new Object[0];
  }

  @Override
  public <T> T[] toArray(T[] a) {
    if (a.length > 0) {
      a[0] = null;
    }
    return a;
  }

  @Override
  public String toString() {
    return "[]";
  }

  @Override
  public int drainTo(Collection<? super E> c) {
    return drainTo(c, Integer.MAX_VALUE);
  }

  @Override
  public int drainTo(Collection<? super E> c, int maxElements) {
    if (c == null) {
      throw new NullPointerException();
    }
    if (c == this) {
      throw new IllegalArgumentException();
    }
    int n = 0;
    for (E e; n < maxElements && (e = poll()) != null;) {
      c.add(e);
      n++;
    }
    return n;
  }
}
