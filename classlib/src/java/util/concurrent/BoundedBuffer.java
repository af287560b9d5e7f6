package java.util.concurrent;

import java.util.ArrayDeque;
import java.util.Collection;
import java.util.Iterator;
import java.util.NoSuchElementException;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;

/**
 * The store of ArrayBlockingQueue, LinkedBlockingQueue and LinkedBlockingDeque: a deque of at
 * most capacity elements under one lock, with a condition for takers (not empty) and one for
 * putters (not full). Every operation holds the lock; iterators walk a snapshot taken under it
 * and remove the very element they returned.
 */
final class BoundedBuffer<E> {
  final ReentrantLock lock;
  private final Condition notEmpty;
  private final Condition notFull;
  private final ArrayDeque<E> items = new ArrayDeque<E>();
  final int capacity;

  BoundedBuffer(int capacity, boolean fair) {
    this.capacity = capacity;
    this.lock = new ReentrantLock(fair);
    this.notEmpty = lock.newCondition();
    this.notFull = lock.newCondition();
  }

  private static void checkNotNull(Object e) {
    if (e == null) {
      throw new NullPointerException();
    }
  }

  private void insert(E e, boolean first) {
    if (first) {
      items.addFirst(e);
    } else {
      items.addLast(e);
    }
    notEmpty.signal();
  }

  private E extract(boolean first) {
    E e = first ? items.pollFirst() : items.pollLast();
    notFull.signal();
    return e;
  }

  boolean offer(E e, boolean first) {
    checkNotNull(e);
    lock.lock();
    try {
      if (items.size() >= capacity) {
        return false;
      }
      insert(e, first);
      return true;
    } finally {
      lock.unlock();
    }
  }

  void put(E e, boolean first) throws InterruptedException {
    checkNotNull(e);
    lock.lockInterruptibly();
    try {
      while (items.size() >= capacity) {
        notFull.await();
      }
      insert(e, first);
    } finally {
      lock.unlock();
    }
  }

  boolean offer(E e, boolean first, long timeout, TimeUnit unit) throws InterruptedException {
    checkNotNull(e);
    long nanos = unit.toNanos(timeout);
    lock.lockInterruptibly();
    try {
      while (items.size() >= capacity) {
        if (nanos <= 0L) {
          return false;
        }
        nanos = notFull.awaitNanos(nanos);
      }
      insert(e, first);
      return true;
    } finally {
      lock.unlock();
    }
  }

  E poll(boolean first) {
    lock.lock();
    try {
      return items.isEmpty() ? null : extract(first);
    } finally {
      lock.unlock();
    }
  }

  E take(boolean first) throws InterruptedException {
    lock.lockInterruptibly();
    try {
      while (items.isEmpty()) {
        notEmpty.await();
      }
      return extract(first);
    } finally {
      lock.unlock();
    }
  }

  E poll(boolean first, long timeout, TimeUnit unit) throws InterruptedException {
    long nanos = unit.toNanos(timeout);
    lock.lockInterruptibly();
    try {
      while (items.isEmpty()) {
        if (nanos <= 0L) {
          return null;
        }
        nanos = notEmpty.awaitNanos(nanos);
      }
      return extract(first);
    } finally {
      lock.unlock();
    }
  }

  E peek(boolean first) {
    lock.lock();
    try {
      return first ? items.peekFirst() : items.peekLast();
    } finally {
      lock.unlock();
    }
  }

  E get(boolean first) {
    E e = peek(first);
    if (e == null) {
      throw new NoSuchElementException();
    }
    return e;
  }

  int size() {
    lock.lock();
    try {
      return items.size();
    } finally {
      lock.unlock();
    }
  }

  int remainingCapacity() {
    lock.lock();
    try {
      return capacity - items.size();
    } finally {
      lock.unlock();
    }
  }

  boolean removeOccurrence(Object o, boolean first) {
    if (o == null) {
      return false;
    }
    lock.lock();
    try {
      boolean removed = first ? items.removeFirstOccurrence(o) : items.removeLastOccurrence(o);
      if (removed) {
        notFull.signal();
      }
      return removed;
    } finally {
      lock.unlock();
    }
  }

  /** Removes the element that is o itself (an iterator's last one), if still here. */
  void removeIdentical(Object o) {
    lock.lock();
    try {
      for (Iterator<E> it = items.iterator(); it.hasNext();) {
        if (it.next() == o) {
          it.remove();
          notFull.signal();
          return;
        }
      }
    } finally {
      lock.unlock();
    }
  }

  boolean contains(Object o) {
    if (o == null) {
      return false;
    }
    lock.lock();
    try {
      return items.contains(o);
    } finally {
      lock.unlock();
    }
  }

  Object[] toArray() {
    lock.lock();
    try {
      return items.toArray();
    } finally {
      lock.unlock();
    }
  }

  <T> T[] toArray(T[] a) {
    lock.lock();
    try {
      return items.toArray(a);
    } finally {
      lock.unlock();
    }
  }

  void clear() {
    lock.lock();
    try {
      items.clear();
      notFull.signalAll();
    } finally {
      lock.unlock();
    }
  }

  int drainTo(Collection<? super E> c, int maxElements, Object owner) {
    if (c == null) {
      throw new NullPointerException();
    }
    if (c == owner) {
      throw new IllegalArgumentException();
    }
    if (maxElements <= 0) {
      return 0;
    }
    lock.lock();
    try {
      int n = 0;
      while (n < maxElements && !items.isEmpty()) {
        c.add(items.peekFirst());
        items.pollFirst();
        n++;
      }
      if (n > 0) {
        notFull.signalAll();
      }
      return n;
    } finally {
      lock.unlock();
    }
  }

  String text(Object owner) {
    return SnapshotIterator.text(toArray(), owner);
  }

  Iterator<E> iterator(boolean descending) {
    Object[] snapshot = toArray();
    if (descending) {
      for (int i = 0, j = snapshot.length - 1; i < j; i++, j--) {
        Object t = snapshot[i];
        snapshot[i] = snapshot[j];
        snapshot[j] = t;
      }
    }
    return new SnapshotIterator<E>(snapshot) {
      @Override
      void removeElement(Object o) {
        removeIdentical(o);
      }
    };
  }
}
