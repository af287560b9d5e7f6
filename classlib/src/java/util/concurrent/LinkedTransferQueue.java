package java.util.concurrent;

import java.util.AbstractQueue;
import java.util.ArrayDeque;
import java.util.Collection;
import java.util.Iterator;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;

/**
 * An unbounded FIFO queue whose producers may wait until a consumer receives their element.
 * Elements and waiting consumers are kept under one lock: an element given while a consumer
 * waits goes straight to the longest-waiting one; a transferring producer waits on its own
 * condition until its element has been taken (or removed).
 */
public class LinkedTransferQueue<E> extends AbstractQueue<E>
    implements TransferQueue<E>, java.io.Serializable {
  private static final long serialVersionUID = -3223113410248163686L;

  /** A queued element; wakeup is its producer's condition when it waits for the taking. */
  private static final class Item {
    final Object value;
    final Condition wakeup;
    boolean taken;

    Item(Object value, Condition wakeup) {
      this.value = value;
      this.wakeup = wakeup;
    }
  }

  /** A waiting consumer and the element handed to it. */
  private static final class Consumer {
    Object value;
    boolean done;
    final Condition wakeup;

    Consumer(Condition wakeup) {
      this.wakeup = wakeup;
    }
  }

  private final ReentrantLock lock = new ReentrantLock();
  private final ArrayDeque<Item> items = new ArrayDeque<Item>();
  private final ArrayDeque<Consumer> consumers = new ArrayDeque<Consumer>();

  public LinkedTransferQueue() {}

  public LinkedTransferQueue(Collection<? extends E> c) {
    addAll(c);
  }

  private static final int NOW = 0;
  private static final int ASYNC = 1;
  private static final int SYNC = 2;
  private static final int TIMED = 3;

  private boolean give(Object e, int how, long nanos) throws InterruptedException {
    if (e == null) {
      throw new NullPointerException();
    }
    if (how >= SYNC && Thread.interrupted()) {
      throw new InterruptedException();
    }
    lock.lock();
    try {
      Consumer c = consumers.pollFirst();
      if (c != null) {
        c.value = e;
        c.done = true;
        c.wakeup.signal();
        return true;
      }
      if (how == NOW) {
        return false;
      }
      if (how == ASYNC) {
        items.addLast(new Item(e, null));
        return true;
      }
      if (how == TIMED && nanos <= 0L) {
        return false;
      }
      Item mine = new Item(e, lock.newCondition());
      items.addLast(mine);
      try {
        while (!mine.taken) {
          if (how == SYNC) {
            mine.wakeup.await();
          } else {
            if (nanos <= 0L) {
              items.remove(mine);
              return false;
            }
            nanos = mine.wakeup.awaitNanos(nanos);
          }
        }
      } catch (InterruptedException ie) {
        if (!mine.taken) {
          items.remove(mine);
          throw ie;
        }
        Thread.currentThread().interrupt();
      }
      return true;
    } finally {
      lock.unlock();
    }
  }

  private static void taken(Item i) {
    i.taken = true;
    if (i.wakeup != null) {
      i.wakeup.signal();
    }
  }

  /** Takes the head, waiting for one when wait is set (up to nanos when timed), or null. */
  private Object receive(boolean wait, boolean timed, long nanos) throws InterruptedException {
    if (wait && Thread.interrupted()) {
      throw new InterruptedException();
    }
    lock.lock();
    try {
      Item i = items.pollFirst();
      if (i != null) {
        taken(i);
        return i.value;
      }
      if (!wait || (timed && nanos <= 0L)) {
        return null;
      }
      Consumer me = new Consumer(lock.newCondition());
      consumers.addLast(me);
      try {
        while (!me.done) {
          if (!timed) {
            me.wakeup.await();
          } else {
            if (nanos <= 0L) {
              consumers.remove(me);
              return null;
            }
            nanos = me.wakeup.awaitNanos(nanos);
          }
        }
      } catch (InterruptedException ie) {
        if (!me.done) {
          consumers.remove(me);
          throw ie;
        }
        Thread.currentThread().interrupt();
      }
      return me.value;
    } finally {
      lock.unlock();
    }
  }

  private boolean giveNow(E e, int how) {
    try {
      return give(e, how, 0L);
    } catch (InterruptedException ie) {
      throw new Error(ie);
    }
  }

  @Override
  public void put(E e) {
    giveNow(e, ASYNC);
  }

  @Override
  public boolean offer(E e, long timeout, TimeUnit unit) {
    return giveNow(e, ASYNC);
  }

  @Override
  public boolean offer(E e) {
    return giveNow(e, ASYNC);
  }

  @Override
  public boolean add(E e) {
    return giveNow(e, ASYNC);
  }

  @Override
  public boolean tryTransfer(E e) {
    return giveNow(e, NOW);
  }

  @Override
  public void transfer(E e) throws InterruptedException {
    give(e, SYNC, 0L);
  }

  @Override
  public boolean tryTransfer(E e, long timeout, TimeUnit unit) throws InterruptedException {
    if (give(e, TIMED, unit.toNanos(timeout))) {
      return true;
    }
    if (!Thread.interrupted()) {
      return false;
    }
    throw new InterruptedException();
  }

  @Override
  @SuppressWarnings("unchecked")
  public E take() throws InterruptedException {
    return (E) receive(true, false, 0L);
  }

  @Override
  @SuppressWarnings("unchecked")
  public E poll(long timeout, TimeUnit unit) throws InterruptedException {
    E e = (E) receive(true, true, unit.toNanos(timeout));
    if (e != null || !Thread.interrupted()) {
      return e;
    }
    throw new InterruptedException();
  }

  @Override
  @SuppressWarnings("unchecked")
  public E poll() {
    try {
      return (E) receive(false, false, 0L);
    } catch (InterruptedException ie) {
      throw new Error(ie);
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
    int n = 0;
    for (E e; n < maxElements && (e = poll()) != null;) {
      c.add(e);
      n++;
    }
    return n;
  }

  @Override
  @SuppressWarnings("unchecked")
  public E peek() {
    lock.lock();
    try {
      Item i = items.peekFirst();
      return i == null ? null : (E) i.value;
    } finally {
      lock.unlock();
    }
  }

  @Override
  public boolean isEmpty() {
    return size() == 0;
  }

  @Override
  public boolean hasWaitingConsumer() {
    lock.lock();
    try {
      return !consumers.isEmpty();
    } finally {
      lock.unlock();
    }
  }

  @Override
  public int size() {
    lock.lock();
    try {
      return items.size();
    } finally {
      lock.unlock();
    }
  }

  @Override
  public int getWaitingConsumerCount() {
    lock.lock();
    try {
      return consumers.size();
    } finally {
      lock.unlock();
    }
  }

  /** Removes the first element equal to o, or that is o itself when identical is set. */
  private boolean removeItem(Object o, boolean identical) {
    if (o == null) {
      return false;
    }
    lock.lock();
    try {
      for (Iterator<Item> it = items.iterator(); it.hasNext();) {
        Item i = it.next();
        if (identical ? i.value == o : o.equals(i.value)) {
          it.remove();
          taken(i);
          return true;
        }
      }
      return false;
    } finally {
      lock.unlock();
    }
  }

  @Override
  public boolean remove(Object o) {
    return removeItem(o, false);
  }

  @Override
  public boolean contains(Object o) {
    if (o == null) {
      return false;
    }
    lock.lock();
    try {
      for (Item i : items) {
        if (o.equals(i.value)) {
          return true;
        }
      }
      return false;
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
      Object[] a = new Object[items.size()];
      int k = 0;
      for (Item i : items) {
        a[k++] = i.value;
      }
      return a;
    } finally {
      lock.unlock();
    }
  }

  @Override
  @SuppressWarnings("unchecked")
  public <T> T[] toArray(T[] a) {
    Object[] all = toArray();
    if (a.length < all.length) {
      a = (T[]) java.lang.reflect.Array.newInstance(a.getClass().getComponentType(), all.length);
    }
    System.arraycopy(all, 0, a, 0, all.length);
    if (a.length > all.length) {
      a[all.length] = null;
    }
    return a;
  }

  @Override
  public String toString() {
    return SnapshotIterator.text(toArray(), this);
  }

  @Override
  public Iterator<E> iterator() {
    return new SnapshotIterator<E>(toArray()) {
      @Override
      void removeElement(Object o) {
        removeItem(o, true);
      }
    };
  }

  @Override
  public Spliterator<E> spliterator() {
    return Spliterators.spliteratorUnknownSize(iterator(),
        Spliterator.ORDERED | Spliterator.NONNULL | Spliterator.CONCURRENT);
  }
}
