package java.util.concurrent;

import java.util.AbstractQueue;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Iterator;
import java.util.NoSuchElementException;
import java.util.Objects;
import java.util.Queue;
import java.util.function.Consumer;
import java.util.function.Predicate;
import sun.misc.Unsafe;

/**
 * An unbounded queue on a singly linked list that takes no lock. The list starts with a dummy
 * node ({@code head}); offer links a node after the last one by compare-and-swap and then
 * swings {@code tail}, which may lag one node behind; poll swings {@code head} to the first node,
 * which becomes the dummy, and takes its item by compare-and-swap. Removing from the middle
 * clears a node's item by compare-and-swap; walks unlink cleared nodes that are not the last.
 * An unlinked node keeps its link, so a walk or an iterator standing on it goes on into the
 * list. Iterators are weakly consistent.
 */
public class ConcurrentLinkedQueue<E> extends AbstractQueue<E>
    implements Queue<E>, java.io.Serializable {
  private static final long serialVersionUID = 196745693267521676L;

  private static final Unsafe U = Unsafe.getUnsafe();
  private static final long HEAD;
  private static final long TAIL;
  private static final long ITEM;
  private static final long NEXT;

  static {
    try {
      HEAD = U.objectFieldOffset(ConcurrentLinkedQueue.class.getDeclaredField("head"));
      TAIL = U.objectFieldOffset(ConcurrentLinkedQueue.class.getDeclaredField("tail"));
      ITEM = U.objectFieldOffset(Node.class.getDeclaredField("item"));
      NEXT = U.objectFieldOffset(Node.class.getDeclaredField("next"));
    } catch (NoSuchFieldException e) {
      throw new Error(e);
    }
  }

  static final class Node<E> {
    volatile E item;
    volatile Node<E> next;

    Node(E item) {
      this.item = item;
    }

    boolean casItem(E expected, E x) {
      return U.compareAndSwapObject(this, ITEM, expected, x);
    }

    boolean casNext(Node<E> expected, Node<E> x) {
      return U.compareAndSwapObject(this, NEXT, expected, x);
    }
  }

  private transient volatile Node<E> head;
  private transient volatile Node<E> tail;

  public ConcurrentLinkedQueue() {
    head = tail = new Node<E>(null);
  }

  public ConcurrentLinkedQueue(Collection<? extends E> c) {
    Node<E> h = new Node<E>(null);
    Node<E> t = h;
    for (E e : c) {
      Node<E> n = new Node<E>(Objects.requireNonNull(e));
      t.next = n;
      t = n;
    }
    head = h;
    tail = t;
  }

  @Override
  public boolean add(E e) {
    return offer(e);
  }

  @Override
  public boolean offer(E e) {
    Node<E> node = new Node<E>(Objects.requireNonNull(e));
    for (;;) {
      Node<E> t = tail;
      Node<E> n = t.next;
      if (n == null) {
        if (t.casNext(null, node)) {
          U.compareAndSwapObject(this, TAIL, t, node);
          return true;
        }
      } else {
        U.compareAndSwapObject(this, TAIL, t, n); // help a lagging tail
      }
    }
  }

  @Override
  public E poll() {
    for (;;) {
      Node<E> h = head;
      Node<E> first = h.next;
      if (first == null) {
        return null;
      }
      if (U.compareAndSwapObject(this, HEAD, h, first)) {
        Node<E> t = tail;
        if (t == h) {
          U.compareAndSwapObject(this, TAIL, h, first); // keep tail at or after head
        }
        E item = first.item;
        if (item != null && first.casItem(item, null)) {
          return item;
        }
      }
    }
  }

  @Override
  public E peek() {
    for (Node<E> p = head.next; p != null; p = p.next) {
      E item = p.item;
      if (item != null) {
        return item;
      }
    }
    return null;
  }

  @Override
  public boolean isEmpty() {
    return peek() == null;
  }

  @Override
  public int size() {
    int count = 0;
    for (Node<E> p = head.next; p != null; p = p.next) {
      if (p.item != null && ++count == Integer.MAX_VALUE) {
        break;
      }
    }
    return count;
  }

  @Override
  public boolean contains(Object o) {
    if (o == null) {
      return false;
    }
    for (Node<E> p = head.next; p != null; p = p.next) {
      E item = p.item;
      if (item != null && o.equals(item)) {
        return true;
      }
    }
    return false;
  }

  /** Unlinks the cleared nodes after {@code pred} up to the next live or last node. */
  private static <E> void unlinkCleared(Node<E> pred) {
    Node<E> p = pred.next;
    Node<E> q = p;
    while (q != null && q.item == null && q.next != null) {
      q = q.next;
    }
    if (q != p && q != null) {
      pred.casNext(p, q);
    }
  }

  @Override
  public boolean remove(Object o) {
    if (o == null) {
      return false;
    }
    for (Node<E> pred = head, p = pred.next; p != null; pred = p, p = p.next) {
      E item = p.item;
      if (item != null && o.equals(item) && p.casItem(item, null)) {
        unlinkCleared(pred);
        return true;
      }
      if (item == null) {
        unlinkCleared(pred);
      }
    }
    return false;
  }

  @Override
  public boolean addAll(Collection<? extends E> c) {
    if (c == this) {
      throw new IllegalArgumentException();
    }
    boolean modified = false;
    for (E e : c) {
      Objects.requireNonNull(e);
    }
    for (E e : c) {
      offer(e);
      modified = true;
    }
    return modified;
  }

  private ArrayList<E> snapshot() {
    ArrayList<E> list = new ArrayList<E>();
    for (Node<E> p = head.next; p != null; p = p.next) {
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
    return new Itr();
  }

  private final class Itr implements Iterator<E> {
    /** The node of the next item, and that item (kept even if it is removed meanwhile). */
    private Node<E> nextNode;
    private E nextItem;
    private Node<E> lastRet;

    Itr() {
      advance(head);
    }

    private void advance(Node<E> from) {
      for (Node<E> p = from.next; p != null; p = p.next) {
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
      advance(p);
      return item;
    }

    @Override
    public void remove() {
      Node<E> p = lastRet;
      if (p == null) {
        throw new IllegalStateException();
      }
      lastRet = null;
      E item = p.item;
      if (item != null) {
        p.casItem(item, null);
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

  private boolean removeWhere(Predicate<? super E> filter) {
    boolean removed = false;
    for (Node<E> pred = head, p = pred.next; p != null; pred = p, p = p.next) {
      E item = p.item;
      if (item != null && filter.test(item) && p.casItem(item, null)) {
        removed = true;
      }
      if (p.item == null) {
        unlinkCleared(pred);
      }
    }
    return removed;
  }

  @Override
  public void clear() {
    while (poll() != null) {
      // each poll takes one element
    }
  }

  @Override
  public void forEach(Consumer<? super E> action) {
    Objects.requireNonNull(action);
    for (Node<E> p = head.next; p != null; p = p.next) {
      E item = p.item;
      if (item != null) {
        action.accept(item);
      }
    }
  }
}
