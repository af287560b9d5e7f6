package java.util.concurrent;

import java.util.AbstractQueue;
import java.util.Collection;
import java.util.Comparator;
import java.util.Iterator;
import java.util.PriorityQueue;
import java.util.SortedSet;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;

/**
 * An unbounded blocking priority queue: a PriorityQueue's heap, in its order, under one lock.
 * Iterators and toArray show the heap's array as it was.
 */
public class PriorityBlockingQueue<E> extends AbstractQueue<E>
    implements BlockingQueue<E>, java.io.Serializable {
  private static final long serialVersionUID = 5595510919245408276L;

  private final ReentrantLock lock = new ReentrantLock();
  private final Condition notEmpty = lock.newCondition();
  private final PriorityQueue<E> heap;

  public PriorityBlockingQueue() {
    heap = new PriorityQueue<E>();
  }

  public PriorityBlockingQueue(int initialCapacity) {
    this(initialCapacity, null);
  }

  public PriorityBlockingQueue(int initialCapacity, Comparator<? super E> comparator) {
    if (initialCapacity < 1) {
      throw new IllegalArgumentException();
    }
    heap = new PriorityQueue<E>(initialCapacity, comparator);
  }

  @SuppressWarnings("unchecked")
  public PriorityBlockingQueue(Collection<? extends E> c) {
    if (c instanceof PriorityBlockingQueue<?>) {
      PriorityBlockingQueue<? extends E> q = (PriorityBlockingQueue<? extends E>) c;
      heap = new PriorityQueue<E>(Math.max(1, q.size()), (Comparator<? super E>) q.comparator());
      // The source's array is a heap already: adding it in array order keeps it as it is.
      for (Object e : q.toArray()) {
        heap.add((E) e);
      }
    } else if (c instanceof SortedSet<?>) {
      heap = new PriorityQueue<E>((SortedSet<? extends E>) c);
    } else {
      for (Object e : c) {
        if (e == null) {
          throw new NullPointerException();
        }
      }
      heap = new PriorityQueue<E>(c);
    }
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
      notEmpty.signal();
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

  @Override
  public E poll() {
    lock.lock();
    try {
      return heap.poll();
    } finally {
      lock.unlock();
    }
  }

  @Override
  public E take() throws InterruptedException {
    lock.lockInterruptibly();
    try {
      while (heap.isEmpty()) {
        notEmpty.await();
      }
      return heap.poll();
    } finally {
      lock.unlock();
    }
  }

  @Override
  public E poll(long timeout, TimeUnit unit) throws InterruptedException {
    long nanos = unit.toNanos(timeout);
    lock.lockInterruptibly();
    try {
      while (heap.isEmpty()) {
        if (nanos <= 0L) {
          return null;
        }
        nanos = notEmpty.awaitNanos(nanos);
      }
      return heap.poll();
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

  public Comparator<? super E> comparator() {
    return heap.comparator();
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
  public int remainingCapacity() {
    return Integer.MAX_VALUE;
  }

  @Override
  public boolean remove(Object o) {
    if (o == null) {
      return false;
    }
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
  public boolean contains(Object o) {
    if (o == null) {
      return false;
    }
    lock.lock();
    try {
      return heap.contains(o);
    } finally {
      lock.unlock();
    }
  }

  @Override
  public String toString() {
    return SnapshotIterator.text(toArray(), this);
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
      while (n < maxElements && !heap.isEmpty()) {
        c.add(heap.peek());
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
  public Iterator<E> iterator() {
    return new SnapshotIterator<E>(toArray()) {
      @Override
      void removeElement(Object o) {
        removeIdentical(o);
      }
    };
  }

  @Override
  public Spliterator<E> spliterator() {
    return Spliterators.spliterator(toArray(), Spliterator.NONNULL | Spliterator.SIZED);
  }
}
