package java.util.concurrent;

import java.util.AbstractQueue;
import java.util.Collection;
import java.util.Iterator;
import java.util.Spliterator;
import java.util.Spliterators;

/** A FIFO blocking queue, bounded by the capacity given at construction or unbounded. */
public class LinkedBlockingQueue<E> extends AbstractQueue<E>
    implements BlockingQueue<E>, java.io.Serializable {
  private static final long serialVersionUID = -6903933977591709194L;

  private final BoundedBuffer<E> buffer;

  public LinkedBlockingQueue() {
    this(Integer.MAX_VALUE);
  }

  public LinkedBlockingQueue(int capacity) {
    if (capacity <= 0) {
      throw new IllegalArgumentException();
    }
    buffer = new BoundedBuffer<E>(capacity, false);
  }

  public LinkedBlockingQueue(Collection<? extends E> c) {
    this(Integer.MAX_VALUE);
    for (E e : c) {
      if (e == null) {
        throw new NullPointerException();
      }
      if (!buffer.offer(e, false)) {
        throw new IllegalStateException("Queue full");
      }
    }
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
