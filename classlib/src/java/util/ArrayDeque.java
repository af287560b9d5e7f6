package java.util;

import java.util.function.Consumer;
import java.util.function.Predicate;

/**
 * A deque in a circular array whose length is a power of two, doubled when full. Null elements
 * are refused, so an empty slot is null.
 *
 * <p>Iterators are weakly checked: they walk the slots that held the elements when they began and
 * throw ConcurrentModificationException on reaching an emptied slot. Other changes made outside
 * the iterator while it walks give unspecified, but safe, results.
 */
public class ArrayDeque<E> extends AbstractCollection<E>
    implements Deque<E>, Cloneable, java.io.Serializable {
  @Override
  public Spliterator<E> spliterator() {
    return Spliterators.spliterator(this, Spliterator.ORDERED | Spliterator.NONNULL);
  }

  private static final long serialVersionUID = 2340985798034038923L;

  private static final int MIN_CAPACITY = 8;

  private transient Object[] elements;

  private transient int head;

  private transient int size;

  public ArrayDeque() {
    elements = new Object[16];
  }

  public ArrayDeque(int numElements) {
    elements = new Object[capacityFor(numElements)];
  }

  public ArrayDeque(Collection<? extends E> c) {
    this(c.size());
    for (E e : c) {
      addLast(e);
    }
  }

  private static int capacityFor(int n) {
    int cap = MIN_CAPACITY;
    while (cap <= n && cap < (1 << 30)) {
      cap <<= 1;
    }
    return cap;
  }

  private int slot(int i) {
    return (head + i) & (elements.length - 1);
  }

  private void grow() {
    int n = elements.length;
    if (n >= (1 << 30)) {
      throw new IllegalStateException("Sorry, deque too big");
    }
    Object[] a = new Object[n << 1];
    int front = n - head;
    System.arraycopy(elements, head, a, 0, front);
    System.arraycopy(elements, 0, a, front, head);
    elements = a;
    head = 0;
  }

  @SuppressWarnings("unchecked")
  private E at(int slot) {
    return (E) elements[slot];
  }

  // ---- Both ends

  @Override
  public void addFirst(E e) {
    if (e == null) {
      throw new NullPointerException();
    }
    if (size == elements.length) {
      grow();
    }
    head = (head - 1) & (elements.length - 1);
    elements[head] = e;
    size++;
  }

  @Override
  public void addLast(E e) {
    if (e == null) {
      throw new NullPointerException();
    }
    if (size == elements.length) {
      grow();
    }
    elements[slot(size)] = e;
    size++;
  }

  @Override
  public boolean addAll(Collection<? extends E> c) {
    int before = size;
    for (Object e : c.toArray()) {
      @SuppressWarnings("unchecked")
      E x = (E) e;
      addLast(x);
    }
    return size != before;
  }

  @Override
  public boolean offerFirst(E e) {
    addFirst(e);
    return true;
  }

  @Override
  public boolean offerLast(E e) {
    addLast(e);
    return true;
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
    if (size == 0) {
      return null;
    }
    E e = at(head);
    elements[head] = null;
    head = (head + 1) & (elements.length - 1);
    size--;
    return e;
  }

  @Override
  public E pollLast() {
    if (size == 0) {
      return null;
    }
    int s = slot(size - 1);
    E e = at(s);
    elements[s] = null;
    size--;
    return e;
  }

  @Override
  public E getFirst() {
    if (size == 0) {
      throw new NoSuchElementException();
    }
    return at(head);
  }

  @Override
  public E getLast() {
    if (size == 0) {
      throw new NoSuchElementException();
    }
    return at(slot(size - 1));
  }

  @Override
  public E peekFirst() {
    return size == 0 ? null : at(head);
  }

  @Override
  public E peekLast() {
    return size == 0 ? null : at(slot(size - 1));
  }

  @Override
  public boolean removeFirstOccurrence(Object o) {
    if (o != null) {
      for (int i = 0; i < size; i++) {
        if (o.equals(elements[slot(i)])) {
          delete(i);
          return true;
        }
      }
    }
    return false;
  }

  @Override
  public boolean removeLastOccurrence(Object o) {
    if (o != null) {
      for (int i = size - 1; i >= 0; i--) {
        if (o.equals(elements[slot(i)])) {
          delete(i);
          return true;
        }
      }
    }
    return false;
  }

  /**
   * Removes the element at position {@code i} from the head by closing the gap from the nearer
   * end; answers true when the elements after it moved one place towards the head.
   */
  private boolean delete(int i) {
    int mask = elements.length - 1;
    if (i < size - i - 1) {
      for (int j = i; j > 0; j--) {
        elements[(head + j) & mask] = elements[(head + j - 1) & mask];
      }
      elements[head] = null;
      head = (head + 1) & mask;
      size--;
      return false;
    }
    for (int j = i; j < size - 1; j++) {
      elements[(head + j) & mask] = elements[(head + j + 1) & mask];
    }
    elements[(head + size - 1) & mask] = null;
    size--;
    return true;
  }

  // ---- Queue and stack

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
  public E remove() {
    return removeFirst();
  }

  @Override
  public E poll() {
    return pollFirst();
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
  public void push(E e) {
    addFirst(e);
  }

  @Override
  public E pop() {
    return removeFirst();
  }

  // ---- Collection

  @Override
  public int size() {
    return size;
  }

  @Override
  public boolean isEmpty() {
    return size == 0;
  }

  @Override
  public Iterator<E> iterator() {
    return new Walk(false);
  }

  @Override
  public Iterator<E> descendingIterator() {
    return new Walk(true);
  }

  /** Walks the slots of the elements present when it began, from either end. */
  private final class Walk implements Iterator<E> {
    private final boolean descending;
    private int cursor;
    private int remaining;
    private int lastSlot = -1;

    Walk(boolean descending) {
      this.descending = descending;
      this.remaining = size;
      this.cursor = descending ? slot(size - 1) : head;
    }

    @Override
    public boolean hasNext() {
      return remaining > 0;
    }

    @Override
    public E next() {
      if (remaining <= 0) {
        throw new NoSuchElementException();
      }
      int mask = elements.length - 1;
      E e = at(cursor & mask);
      if (e == null) {
        throw new ConcurrentModificationException();
      }
      lastSlot = cursor & mask;
      cursor = (cursor + (descending ? -1 : 1)) & mask;
      remaining--;
      return e;
    }

    @Override
    public void remove() {
      if (lastSlot < 0) {
        throw new IllegalStateException();
      }
      int mask = elements.length - 1;
      int position = (lastSlot - head) & mask;
      if (position >= size || elements[lastSlot] == null) {
        throw new ConcurrentModificationException();
      }
      boolean backMoved = delete(position);
      // The element that follows in the walk's direction may have moved into the emptied slot.
      if (backMoved != descending) {
        cursor = lastSlot;
      }
      lastSlot = -1;
    }
  }

  @Override
  public void forEach(Consumer<? super E> action) {
    Objects.requireNonNull(action);
    int n = size;
    for (int i = 0; i < n; i++) {
      if (i >= size) {
        throw new ConcurrentModificationException();
      }
      E e = at(slot(i));
      if (e == null) {
        throw new ConcurrentModificationException();
      }
      action.accept(e);
    }
  }

  @Override
  public boolean removeIf(Predicate<? super E> filter) {
    Objects.requireNonNull(filter);
    return removeWhere(filter, null, false);
  }

  @Override
  public boolean removeAll(Collection<?> c) {
    Objects.requireNonNull(c);
    return removeWhere(null, c, true);
  }

  @Override
  public boolean retainAll(Collection<?> c) {
    Objects.requireNonNull(c);
    return removeWhere(null, c, false);
  }

  /** Removes the elements the filter accepts, or those whose presence in c equals inC. */
  private boolean removeWhere(Predicate<? super E> filter, Collection<?> c, boolean inC) {
    int n = size;
    int kept = 0;
    for (int i = 0; i < n; i++) {
      E e = at(slot(i));
      boolean drop = filter != null ? filter.test(e) : c.contains(e) == inC;
      if (!drop) {
        elements[slot(kept++)] = e;
      }
    }
    for (int i = kept; i < n; i++) {
      elements[slot(i)] = null;
    }
    size = kept;
    return kept != n;
  }

  @Override
  public boolean contains(Object o) {
    if (o != null) {
      for (int i = 0; i < size; i++) {
        if (o.equals(elements[slot(i)])) {
          return true;
        }
      }
    }
    return false;
  }

  @Override
  public boolean remove(Object o) {
    return removeFirstOccurrence(o);
  }

  @Override
  public void clear() {
    for (int i = 0; i < size; i++) {
      elements[slot(i)] = null;
    }
    head = 0;
    size = 0;
  }

  @Override
  public Object[] toArray() {
    Object[] a = new Object[size];
    for (int i = 0; i < size; i++) {
      a[i] = elements[slot(i)];
    }
    return a;
  }

  @Override
  @SuppressWarnings("unchecked")
  public <T> T[] toArray(T[] a) {
    if (a.length < size) {
      a = (T[]) java.lang.reflect.Array.newInstance(a.getClass().getComponentType(), size);
    }
    for (int i = 0; i < size; i++) {
      a[i] = (T) elements[slot(i)];
    }
    if (a.length > size) {
      a[size] = null;
    }
    return a;
  }

  @Override
  @SuppressWarnings("unchecked")
  public ArrayDeque<E> clone() {
    try {
      ArrayDeque<E> result = (ArrayDeque<E>) super.clone();
      result.elements = elements.clone();
      return result;
    } catch (CloneNotSupportedException e) {
      throw new AssertionError();
    }
  }
}
