package java.util.concurrent;

import java.util.AbstractQueue;
import java.util.Collection;
import java.util.Iterator;
import java.util.PriorityQueue;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;

/**
 * An unbounded blocking queue of delayed elements, a heap ordered by their delays under one
 * lock. Only an element whose delay has run out is taken; peek and the iterators show them all.
 */
public class DelayQueue<E extends Delayed> extends AbstractQueue<E> implements BlockingQueue<E> {
  private final ReentrantLock lock = new ReentrantLock();
  private final Condition available = lock.newCondition();
  private final PriorityQueue<E> heap = new PriorityQueue<E>();

  public DelayQueue() {}

  public DelayQueue(Collection<? extends E> c) {
    addAll(c);
  }

  @Override
  public boolean add(E e) {
    return offer(e);
  }

  @Override
  public boolean offer(E e) {
    if (e == null) {
      throw new NullPointerException();
    }
    lock.lock();
    try {
      heap.offer(e);
      if (heap.peek() == e) {
        available.signalAll();
      }
      return true;
    } finally {
      lock.unlock();
    }
  }

  @Override
  public void put(E e) {
    offer(e);
  }

  @Override
  public boolean offer(E e, long timeout, TimeUnit unit) {
    return offer(e);
  }

  private E expiredHead() {
    E first = heap.peek();
    return first == null || first.getDelay(TimeUnit.NANOSECONDS) > 0L ? null : first;
  }

  @Override
  public E poll() {
    lock.lock();
    try {
      return expiredHead() == null ? null : heap.poll();
    } finally {
      lock.unlock();
    }
  }

  @Override
  public E take() throws InterruptedException {
    lock.lockInterruptibly();
    try {
      for (;;) {
        E first = heap.peek();
        if (first == null) {
          available.await();
        } else {
          long delay = first.getDelay(TimeUnit.NANOSECONDS);
          if (delay <= 0L) {
            E e = heap.poll();
            if (!heap.isEmpty()) {
              available.signal();
            }
            return e;
          }
          available.awaitNanos(delay);
        }
      }
    } finally {
      lock.unlock();
    }
  }

  @Override
  public E poll(long timeout, TimeUnit unit) throws InterruptedException {
    long nanos = unit.toNanos(timeout);
    lock.lockInterruptibly();
    try {
      for (;;) {
        E first = heap.peek();
        if (first == null) {
          if (nanos <= 0L) {
            return null;
          }
          nanos = available.awaitNanos(nanos);
        } else {
          long delay = first.getDelay(TimeUnit.NANOSECONDS);
          if (delay <= 0L) {
            E e = heap.poll();
            if (!heap.isEmpty()) {
              available.signal();
            }
            return e;
          }
          if (nanos <= 0L) {
            return null;
          }
          long waited = Math.min(nanos, delay);
          long left = available.awaitNanos(waited);
          nanos -= waited - left;
        }
      }
    } finally {
      lock.unlock();
    }
  }

  @Override
  public E peek() {
    lock.lock();
    try {
      return heap.peek();
    } finally {
      lock.unlock();
    }
  }

  @Override
  public int size() {
    lock.lock();
    try {
      return heap.size();
    } finally {
      lock.unlock();
    }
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
    if (maxElements <= 0) {
      return 0;
    }
    lock.lock();
    try {
      int n = 0;
      E e;
      while (n < maxElements && (e = expiredHead()) != null) {
        c.add(e);
        heap.poll();
        n++;
      }
      return n;
    } finally {
      lock.unlock();
    }
  }

  @Override
  public void clear() {
    lock.lock();
    try {
      heap.clear();
    } finally {
      lock.unlock();
    }
  }

  @Override
  public int remainingCapacity() {
    return Integer.MAX_VALUE;
  }

  @Override
  public Object[] toArray() {
    lock.lock();
    try {
      return heap.toArray();
    } finally {
      lock.unlock();
    }
  }

  @Override
  public <T> T[] toArray(T[] a) {
    lock.lock();
    try {
      return heap.toArray(a);
    } finally {
      lock.unlock();
    }
  }

  @Override
  public boolean remove(Object o) {
    lock.lock();
    try {
      return heap.remove(o);
    } finally {
      lock.unlock();
    }
  }

  private void removeIdentical(Object o) {
    lock.lock();
    try {
      for (Iterator<E> it = heap.iterator(); it.hasNext();) {
        if (it.next() == o) {
          it.remove();
          return;
        }
      }
    } finally {
      lock.unlock();
    }
  }

  @Override
  public Iterator<E> iterator() {
    return new SnapshotIterator<E>(toArray()) {
      @Override
      void removeElement(Object o) {
        removeIdentical(o);
      }
    };
  }
}
