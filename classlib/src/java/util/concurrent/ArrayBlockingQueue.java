package java.util.concurrent;

import java.util.AbstractQueue;
import java.util.Collection;
import java.util.Iterator;
import java.util.Spliterator;
import java.util.Spliterators;

/**
 * A bounded FIFO blocking queue of a capacity fixed at construction. The fair form grants its
 * lock, and so the waiting putters and takers, in arrival order.
 */
public class ArrayBlockingQueue<E> extends AbstractQueue<E>
    implements BlockingQueue<E>, java.io.Serializable {
  private static final long serialVersionUID = -817911632652898426L;

  private final BoundedBuffer<E> buffer;

  public ArrayBlockingQueue(int capacity) {
    this(capacity, false);
  }

  public ArrayBlockingQueue(int capacity, boolean fair) {
    if (capacity <= 0) {
      throw new IllegalArgumentException();
    }
    buffer = new BoundedBuffer<E>(capacity, fair);
  }

  public ArrayBlockingQueue(int capacity, boolean fair, Collection<? extends E> c) {
    this(capacity, fair);
    int n = 0;
    for (E e : c) {
      if (e == null) {
        throw new NullPointerException();
      }
      if (++n > capacity) {
        throw new IllegalArgumentException();
      }
      buffer.offer(e, false);
    }
  }

  @Override
  public boolean add(E e) {
    return super.add(e);
  }

  @Override
  public boolean offer(E e) {
    return buffer.offer(e, false);
  }

  @Override
  public void put(E e) throws InterruptedException {
    buffer.put(e, false);
  }

  @Override
  public boolean offer(E e, long timeout, TimeUnit unit) throws InterruptedException {
    return buffer.offer(e, false, timeout, unit);
  }

  @Override
  public E poll() {
    return buffer.poll(true);
  }

  @Override
  public E take() throws InterruptedException {
    return buffer.take(true);
  }

  @Override
  public E poll(long timeout, TimeUnit unit) throws InterruptedException {
    return buffer.poll(true, timeout, unit);
  }

  @Override
  public E peek() {
    return buffer.peek(true);
  }

  @Override
  public int size() {
    return buffer.size();
  }

  @Override
  public int remainingCapacity() {
    return buffer.remainingCapacity();
  }

  @Override
  public boolean remove(Object o) {
    return buffer.removeOccurrence(o, true);
  }

  @Override
  public boolean contains(Object o) {
    return buffer.contains(o);
  }

  @Override
  public Object[] toArray() {
    return buffer.toArray();
  }

  @Override
  public <T> T[] toArray(T[] a) {
    return buffer.toArray(a);
  }

  @Override
  public String toString() {
    return buffer.text(this);
  }

  @Override
  public void clear() {
    buffer.clear();
  }

  @Override
  public int drainTo(Collection<? super E> c) {
    return buffer.drainTo(c, Integer.MAX_VALUE, this);
  }

  @Override
  public int drainTo(Collection<? super E> c, int maxElements) {
    return buffer.drainTo(c, maxElements, this);
  }

  @Override
  public Iterator<E> iterator() {
    return buffer.iterator(false);
  }

  @Override
  public Spliterator<E> spliterator() {
    return Spliterators.spliterator(this,
        Spliterator.ORDERED | Spliterator.NONNULL | Spliterator.CONCURRENT);
  }
}
