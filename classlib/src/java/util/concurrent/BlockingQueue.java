package java.util.concurrent;

import java.util.Collection;
import java.util.Queue;

/** A queue whose takers may wait for an element and whose putters may wait for room. */
public interface BlockingQueue<E> extends Queue<E> {
  @Override
  boolean add(E e);

  @Override
  boolean offer(E e);

  void put(E e) throws InterruptedException;

  boolean offer(E e, long timeout, TimeUnit unit) throws InterruptedException;

  E take() throws InterruptedException;

  E poll(long timeout, TimeUnit unit) throws InterruptedException;

  int remainingCapacity();

  @Override
  boolean remove(Object o);

  @Override
  boolean contains(Object o);

  int drainTo(Collection<? super E> c);

  int drainTo(Collection<? super E> c, int maxElements);
}
