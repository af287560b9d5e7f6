package java.util.concurrent;

import java.util.AbstractCollection;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Deque;
import java.util.Iterator;
import java.util.NoSuchElementException;
import java.util.Objects;
import java.util.function.Consumer;
import java.util.function.Predicate;

/**
 * An unbounded deque on a doubly linked list. Changes are made under the deque's lock; reads
 * and iterators walk the volatile links without it. A removed node loses its item but keeps
 * both links as they were, so an iterator standing on it goes on to the nodes that followed it
 * (or preceded it, for a descending iterator); nodes are only ever added at the ends, so no
 * walk meets an element twice. Iterators are weakly consistent.
 */
public class ConcurrentLinkedDeque<E> extends AbstractCollection<E>
    implements Deque<E>, java.io.Serializable {
  private static final long serialVersionUID = 876323262645176354L;

  static final class Node<E> {
    volatile E item;
    volatile Node<E> prev;
    volatile Node<E> next;

    Node(E item) {
      this.item = item;
    }
  }

  private final transient Object lock = new Object();
  private transient volatile Node<E> first;
  private transient volatile Node<E> last;

  public ConcurrentLinkedDeque() {
  }

  public ConcurrentLinkedDeque(Collection<? extends E> c) {
    for (E e : c) {
      Objects.requireNonNull(e);
    }
    for (E e : c) {
      linkLast(e);
    }
  }

  private void linkFirst(E e) {
    Node<E> node = new Node<E>(Objects.requireNonNull(e));
    synchronized (lock) {
      Node<E> f = first;
      node.next = f;
      if (f == null) {
        last = node;
      } else {
        f.prev = node;
      }
      first = node;
    }
  }

  private void linkLast(E e) {
    Node<E> node = new Node<E>(Objects.requireNonNull(e));
    synchronized (lock) {
      Node<E> l = last;
      node.prev = l;
      if (l == null) {
        first = node;
      } else {
        l.next = node;
      }
      last = node;
    }
  }

  /** Takes {@code x} out of the list, under the lock; answers its item. */
  private E unlink(Node<E> x) {
    E item = x.item;
    Node<E> p = x.prev;
    Node<E> n = x.next;
    if (p == null) {
      first = n;
    } else {
      p.next = n;
    }
    if (n == null) {
      last = p;
    } else {
      n.prev = p;
    }
    x.item = null;
    return item;
  }

  @Override
  public void addFirst(E e) {
    linkFirst(e);
  }

  @Override
  public void addLast(E e) {
    linkLast(e);
  }

  @Override
  public boolean offerFirst(E e) {
    linkFirst(e);
    return true;
  }

  @Override
  public boolean offerLast(E e) {
    linkLast(e);
    return true;
  }

  @Override
  public E peekFirst() {
    for (Node<E> p = first; p != null; p = p.next) {
      E item = p.item;
      if (item != null) {
        return item;
      }
    }
    return null;
  }

  @Override
  public E peekLast() {
    for (Node<E> p = last; p != null; p = p.prev) {
      E item = p.item;
      if (item != null) {
        return item;
      }
    }
    return null;
  }

  private static <E> E screenNull(E e) {
    if (e == null) {
      throw new NoSuchElementException();
    }
    return e;
  }

  @Override
  public E getFirst() {
    return screenNull(peekFirst());
  }

  @Override
  public E getLast() {
    return screenNull(peekLast());
  }

  @Override
  public E pollFirst() {
    synchronized (lock) {
      Node<E> f = first;
      return f == null ? null : unlink(f);
    }
  }

  @Override
  public E pollLast() {
    synchronized (lock) {
      Node<E> l = last;
      return l == null ? null : unlink(l);
    }
  }

  @Override
  public E removeFirst() {
    return screenNull(pollFirst());
  }

  @Override
  public E removeLast() {
    return screenNull(pollLast());
  }

  @Override
  public boolean offer(E e) {
    return offerLast(e);
  }

  @Override
  public boolean add(E e) {
    return offerLast(e);
  }

  @Override
  public E poll() {
    return pollFirst();
  }

  @Override
  public E peek() {
    return peekFirst();
  }

  @Override
  public E remove() {
    return removeFirst();
  }

  @Override
  public E pop() {
    return removeFirst();
  }

  @Override
  public E element() {
    return getFirst();
  }

  @Override
  public void push(E e) {
    addFirst(e);
  }

  @Override
  public boolean removeFirstOccurrence(Object o) {
    Objects.requireNonNull(o);
    synchronized (lock) {
      for (Node<E> p = first; p != null; p = p.next) {
        if (o.equals(p.item)) {
          unlink(p);
          return true;
        }
      }
    }
    return false;
  }

  @Override
  public boolean removeLastOccurrence(Object o) {
    Objects.requireNonNull(o);
    synchronized (lock) {
      for (Node<E> p = last; p != null; p = p.prev) {
        if (o.equals(p.item)) {
          unlink(p);
          return true;
        }
      }
    }
    return false;
  }

  @Override
  public boolean contains(Object o) {
    if (o != null) {
      for (Node<E> p = first; p != null; p = p.next) {
        E item = p.item;
        if (item != null && o.equals(item)) {
          return true;
        }
      }
    }
    return false;
  }

  @Override
  public boolean isEmpty() {
    return peekFirst() == null;
  }

  @Override
  public int size() {
    int count = 0;
    for (Node<E> p = first; p != null; p = p.next) {
      if (p.item != null && ++count == Integer.MAX_VALUE) {
        break;
      }
    }
    return count;
  }

  @Override
  public boolean remove(Object o) {
    return removeFirstOccurrence(o);
  }

  @Override
  public boolean addAll(Collection<? extends E> c) {
    if (c == this) {
      throw new IllegalArgumentException();
    }
    ArrayList<E> items = new ArrayList<E>();
    for (E e : c) {
      items.add(Objects.requireNonNull(e));
    }
    if (items.isEmpty()) {
      return false;
    }
    synchronized (lock) {
      for (E e : items) {
        linkLast(e);
      }
    }
    return true;
  }

  @Override
  public void clear() {
    synchronized (lock) {
      while (first != null) {
        unlink(first);
      }
    }
  }

  private ArrayList<E> snapshot() {
    ArrayList<E> list = new ArrayList<E>();
    for (Node<E> p = first; p != null; p = p.next) {
      E item = p.item;
      if (item != null) {
        list.add(item);
      }
    }
    return list;
  }

  @Override
  public String toString() {
    return snapshot().toString();
  }

  @Override
  public Object[] toArray() {
    return snapshot().toArray();
  }

  @Override
  public <T> T[] toArray(T[] a) {
    Objects.requireNonNull(a);
    return snapshot().toArray(a);
  }

  @Override
  public Iterator<E> iterator() {
    return new Itr(true);
  }

  @Override
  public Iterator<E> descendingIterator() {
    return new Itr(false);
  }

  private final class Itr implements Iterator<E> {
    private final boolean forward;
    private Node<E> nextNode;
    private E nextItem;
    private Node<E> lastRet;

    Itr(boolean forward) {
      this.forward = forward;
      advance(forward ? first : last);
    }

    private void advance(Node<E> from) {
      for (Node<E> p = from; p != null; p = forward ? p.next : p.prev) {
        E item = p.item;
        if (item != null) {
          nextNode = p;
          nextItem = item;
          return;
        }
      }
      nextNode = null;
      nextItem = null;
    }

    @Override
    public boolean hasNext() {
      return nextNode != null;
    }

    @Override
    public E next() {
      Node<E> p = nextNode;
      if (p == null) {
        throw new NoSuchElementException();
      }
      E item = nextItem;
      lastRet = p;
      advance(forward ? p.next : p.prev);
      return item;
    }

    @Override
    public void remove() {
      Node<E> p = lastRet;
      if (p == null) {
        throw new IllegalStateException();
      }
      lastRet = null;
      synchronized (lock) {
        if (p.item != null) {
          unlink(p);
        }
      }
    }
  }

  @Override
  public boolean removeIf(Predicate<? super E> filter) {
    Objects.requireNonNull(filter);
    return removeWhere(filter);
  }

  @Override
  public boolean removeAll(Collection<?> c) {
    Objects.requireNonNull(c);
    return removeWhere(new InCollection(c, true));
  }

  @Override
  public boolean retainAll(Collection<?> c) {
    Objects.requireNonNull(c);
    return removeWhere(new InCollection(c, false));
  }

  /** The test of removeAll (an element in the collection) or retainAll (one not in it). */
  private static final class InCollection implements Predicate<Object> {
    private final Collection<?> c;
    private final boolean in;

    InCollection(Collection<?> c, boolean in) {
      this.c = c;
      this.in = in;
    }

    @Override
    public boolean test(Object e) {
      return c.contains(e) == in;
    }
  }

  /** Tests each element outside the lock and removes those still there that it accepts. */
  private boolean removeWhere(Predicate<? super E> filter) {
    boolean removed = false;
    for (Node<E> p = first; p != null; p = p.next) {
      E item = p.item;
      if (item != null && filter.test(item)) {
        synchronized (lock) {
          if (p.item == item) {
            unlink(p);
            removed = true;
          }
        }
      }
    }
    return removed;
  }

  @Override
  public void forEach(Consumer<? super E> action) {
    Objects.requireNonNull(action);
    for (Node<E> p = first; p != null; p = p.next) {
      E item = p.item;
      if (item != null) {
        action.accept(item);
      }
    }
  }
}
