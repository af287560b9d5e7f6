package java.util.concurrent;

import java.util.AbstractQueue;
import java.util.Collection;
import java.util.Iterator;
import java.util.NoSuchElementException;
import java.util.Spliterator;
import java.util.Spliterators;

/** A blocking deque, bounded by the capacity given at construction or unbounded. */
public class LinkedBlockingDeque<E> extends AbstractQueue<E>
    implements BlockingDeque<E>, java.io.Serializable {
  private static final long serialVersionUID = -387911632671998426L;

  private final BoundedBuffer<E> buffer;

  public LinkedBlockingDeque() {
    this(Integer.MAX_VALUE);
  }

  public LinkedBlockingDeque(int capacity) {
    if (capacity <= 0) {
      throw new IllegalArgumentException();
    }
    buffer = new BoundedBuffer<E>(capacity, false);
  }

  public LinkedBlockingDeque(Collection<? extends E> c) {
    this(Integer.MAX_VALUE);
    for (E e : c) {
      if (e == null) {
        throw new NullPointerException();
      }
      if (!buffer.offer(e, false)) {
        throw new IllegalStateException("Deque full");
      }
    }
  }

  @Override
  public void addFirst(E e) {
    if (!offerFirst(e)) {
      throw new IllegalStateException("Deque full");
    }
  }

  @Override
  public void addLast(E e) {
    if (!offerLast(e)) {
      throw new IllegalStateException("Deque full");
    }
  }

  @Override
  public boolean offerFirst(E e) {
    return buffer.offer(e, true);
  }

  @Override
  public boolean offerLast(E e) {
    return buffer.offer(e, false);
  }

  @Override
  public void putFirst(E e) throws InterruptedException {
    buffer.put(e, true);
  }

  @Override
  public void putLast(E e) throws InterruptedException {
    buffer.put(e, false);
  }

  @Override
  public boolean offerFirst(E e, long timeout, TimeUnit unit) throws InterruptedException {
    return buffer.offer(e, true, timeout, unit);
  }

  @Override
  public boolean offerLast(E e, long timeout, TimeUnit unit) throws InterruptedException {
    return buffer.offer(e, false, timeout, unit);
  }

  @Override
  public E removeFirst() {
    E e = pollFirst();
    if (e == null) {
      throw new NoSuchElementException();
    }
    return e;
  }

  @Override
  public E removeLast() {
    E e = pollLast();
    if (e == null) {
      throw new NoSuchElementException();
    }
    return e;
  }

  @Override
  public E pollFirst() {
    return buffer.poll(true);
  }

  @Override
  public E pollLast() {
    return buffer.poll(false);
  }

  @Override
  public E takeFirst() throws InterruptedException {
    return buffer.take(true);
  }

  @Override
  public E takeLast() throws InterruptedException {
    return buffer.take(false);
  }

  @Override
  public E pollFirst(long timeout, TimeUnit unit) throws InterruptedException {
    return buffer.poll(true, timeout, unit);
  }

  @Override
  public E pollLast(long timeout, TimeUnit unit) throws InterruptedException {
    return buffer.poll(false, timeout, unit);
  }

  @Override
  public E getFirst() {
    return buffer.get(true);
  }

  @Override
  public E getLast() {
    return buffer.get(false);
  }

  @Override
  public E peekFirst() {
    return buffer.peek(true);
  }

  @Override
  public E peekLast() {
    return buffer.peek(false);
  }

  @Override
  public boolean removeFirstOccurrence(Object o) {
    return buffer.removeOccurrence(o, true);
  }

  @Override
  public boolean removeLastOccurrence(Object o) {
    return buffer.removeOccurrence(o, false);
  }

  @Override
  public boolean add(E e) {
    addLast(e);
    return true;
  }

  @Override
  public boolean offer(E e) {
    return offerLast(e);
  }

  @Override
  public void put(E e) throws InterruptedException {
    putLast(e);
  }

  @Override
  public boolean offer(E e, long timeout, TimeUnit unit) throws InterruptedException {
    return offerLast(e, timeout, unit);
  }

  @Override
  public E remove() {
    return removeFirst();
  }

  @Override
  public E poll() {
    return pollFirst();
  }

  @Override
  public E take() throws InterruptedException {
    return takeFirst();
  }

  @Override
  public E poll(long timeout, TimeUnit unit) throws InterruptedException {
    return pollFirst(timeout, unit);
  }

  @Override
  public E element() {
    return getFirst();
  }

  @Override
  public E peek() {
    return peekFirst();
  }

  @Override
  public int remainingCapacity() {
    return buffer.remainingCapacity();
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
  public void push(E e) {
    addFirst(e);
  }

  @Override
  public E pop() {
    return removeFirst();
  }

  @Override
  public boolean remove(Object o) {
    return removeFirstOccurrence(o);
  }

  @Override
  public int size() {
    return buffer.size();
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
  public Iterator<E> iterator() {
    return buffer.iterator(false);
  }

  @Override
  public Iterator<E> descendingIterator() {
    return buffer.iterator(true);
  }

  @Override
  public Spliterator<E> spliterator() {
    return Spliterators.spliterator(this,
        Spliterator.ORDERED | Spliterator.NONNULL | Spliterator.CONCURRENT);
  }
}
