package java.util;

import java.util.function.Consumer;
import java.util.function.Predicate;

/**
 * An unbounded queue over a binary min-heap in an array: the element at index k has its children
 * at 2k+1 and 2k+2. Iteration walks the array, so its order is the heap's: sifting prefers the
 * left child on ties and stops at the first element not greater, as java's does.
 */
public class PriorityQueue<E> extends AbstractQueue<E> implements java.io.Serializable {
  @Override
  public Spliterator<E> spliterator() {
    return Spliterators.spliterator(this, Spliterator.NONNULL);
  }

  private static final long serialVersionUID = -7720805057305804111L;

  private static final int DEFAULT_CAPACITY = 11;

  private transient Object[] queue;

  private int size;

  private final Comparator<? super E> comparator;

  transient int modCount;

  public PriorityQueue() {
    this(DEFAULT_CAPACITY, null);
  }

  public PriorityQueue(int initialCapacity) {
    this(initialCapacity, null);
  }

  public PriorityQueue(Comparator<? super E> comparator) {
    this(DEFAULT_CAPACITY, comparator);
  }

  public PriorityQueue(int initialCapacity, Comparator<? super E> comparator) {
    if (initialCapacity < 1) {
      throw new IllegalArgumentException();
    }
    this.queue = new Object[initialCapacity];
    this.comparator = comparator;
  }

  @SuppressWarnings("unchecked")
  public PriorityQueue(Collection<? extends E> c) {
    if (c instanceof SortedSet<?>) {
      comparator = (Comparator<? super E>) ((SortedSet<? extends E>) c).comparator();
      copyOf(c);
    } else if (c instanceof PriorityQueue<?>) {
      comparator = (Comparator<? super E>) ((PriorityQueue<? extends E>) c).comparator();
      fromQueue((PriorityQueue<? extends E>) c);
    } else {
      comparator = null;
      copyOf(c);
      heapify();
    }
  }

  @SuppressWarnings("unchecked")
  public PriorityQueue(PriorityQueue<? extends E> c) {
    comparator = (Comparator<? super E>) c.comparator();
    fromQueue(c);
  }

  @SuppressWarnings("unchecked")
  public PriorityQueue(SortedSet<? extends E> c) {
    comparator = (Comparator<? super E>) c.comparator();
    copyOf(c);
  }

  private void fromQueue(PriorityQueue<? extends E> c) {
    copyOf(c);
    if (c.getClass() != PriorityQueue.class) {
      heapify();
    }
  }

  private void copyOf(Collection<? extends E> c) {
    Object[] a = c.toArray();
    if (a.getClass() != Object[].class) {
      a = Arrays.copyOf(a, a.length, Object[].class);
    }
    for (Object e : a) {
      if (e == null) {
        throw new NullPointerException();
      }
    }
    queue = a.length == 0 ? new Object[1] : a;
    size = a.length;
  }

  private void heapify() {
    for (int i = (size >>> 1) - 1; i >= 0; i--) {
      siftDown(i, queue[i]);
    }
  }

  @SuppressWarnings("unchecked")
  private int compare(Object a, Object b) {
    return comparator == null
        ? ((Comparable<? super E>) a).compareTo((E) b)
        : comparator.compare((E) a, (E) b);
  }

  /** Moves x up from index k until its parent is not greater. */
  private void siftUp(int k, Object x) {
    if (comparator == null) {
      // Refuses an element that has no natural order, even into an empty queue.
      @SuppressWarnings("unused")
      Comparable<?> unused = (Comparable<?>) x;
    }
    while (k > 0) {
      int parent = (k - 1) >>> 1;
      Object e = queue[parent];
      if (compare(x, e) >= 0) {
        break;
      }
      queue[k] = e;
      k = parent;
    }
    queue[k] = x;
  }

  /** Moves x down from index k until neither child is smaller. */
  private void siftDown(int k, Object x) {
    int half = size >>> 1;
    while (k < half) {
      int child = (k << 1) + 1;
      Object c = queue[child];
      int right = child + 1;
      if (right < size && compare(c, queue[right]) > 0) {
        child = right;
        c = queue[child];
      }
      if (compare(x, c) <= 0) {
        break;
      }
      queue[k] = c;
      k = child;
    }
    queue[k] = x;
  }

  private void grow() {
    int old = queue.length;
    int capacity = old < 64 ? old + old + 2 : old + (old >> 1);
    if (capacity < 0 || capacity > Integer.MAX_VALUE - 8) {
      if (old == Integer.MAX_VALUE - 8) {
        throw new OutOfMemoryError();
      }
      capacity = Integer.MAX_VALUE - 8;
    }
    queue = Arrays.copyOf(queue, capacity);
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
    modCount++;
    if (size >= queue.length) {
      grow();
    }
    size++;
    siftUp(size - 1, e);
    return true;
  }

  @Override
  @SuppressWarnings("unchecked")
  public E peek() {
    return size == 0 ? null : (E) queue[0];
  }

  @Override
  @SuppressWarnings("unchecked")
  public E poll() {
    if (size == 0) {
      return null;
    }
    modCount++;
    E result = (E) queue[0];
    int n = --size;
    Object x = queue[n];
    queue[n] = null;
    if (n > 0) {
      siftDown(0, x);
    }
    return result;
  }

  private int indexOf(Object o) {
    if (o != null) {
      for (int i = 0; i < size; i++) {
        if (o.equals(queue[i])) {
          return i;
        }
      }
    }
    return -1;
  }

  /**
   * Removes the element at index i: the last element takes its place and sifts down, or up.
   * Answers that element when it moved up past i (an iterator has not met it yet), else null.
   */
  @SuppressWarnings("unchecked")
  private E removeAt(int i) {
    modCount++;
    int s = --size;
    if (s == i) {
      queue[i] = null;
      return null;
    }
    Object moved = queue[s];
    queue[s] = null;
    siftDown(i, moved);
    if (queue[i] == moved) {
      siftUp(i, moved);
      if (queue[i] != moved) {
        return (E) moved;
      }
    }
    return null;
  }

  @Override
  public boolean remove(Object o) {
    int i = indexOf(o);
    if (i < 0) {
      return false;
    }
    removeAt(i);
    return true;
  }

  private void removeIdentical(Object o) {
    for (int i = 0; i < size; i++) {
      if (queue[i] == o) {
        removeAt(i);
        return;
      }
    }
  }

  @Override
  public boolean contains(Object o) {
    return indexOf(o) >= 0;
  }

  @Override
  public Object[] toArray() {
    return Arrays.copyOf(queue, size);
  }

  @Override
  @SuppressWarnings("unchecked")
  public <T> T[] toArray(T[] a) {
    if (a.length < size) {
      return (T[]) Arrays.copyOf(queue, size, a.getClass());
    }
    System.arraycopy(queue, 0, a, 0, size);
    if (a.length > size) {
      a[size] = null;
    }
    return a;
  }

  @Override
  public Iterator<E> iterator() {
    return new Itr();
  }

  /**
   * Walks the array. A removal through the iterator may lift the last element into the part
   * already walked; such elements are kept aside and returned after the array is done.
   */
  private final class Itr implements Iterator<E> {
    private int cursor;
    private int lastRet = -1;
    private ArrayDeque<E> passedOver;
    private E lastRetElement;
    private int expectedModCount = modCount;

    @Override
    public boolean hasNext() {
      return cursor < size || (passedOver != null && !passedOver.isEmpty());
    }

    @Override
    @SuppressWarnings("unchecked")
    public E next() {
      if (expectedModCount != modCount) {
        throw new ConcurrentModificationException();
      }
      if (cursor < size) {
        lastRet = cursor++;
        return (E) queue[lastRet];
      }
      if (passedOver != null) {
        lastRet = -1;
        lastRetElement = passedOver.poll();
        if (lastRetElement != null) {
          return lastRetElement;
        }
      }
      throw new NoSuchElementException();
    }

    @Override
    public void remove() {
      if (expectedModCount != modCount) {
        throw new ConcurrentModificationException();
      }
      if (lastRet != -1) {
        E moved = removeAt(lastRet);
        lastRet = -1;
        if (moved == null) {
          cursor--;
        } else {
          if (passedOver == null) {
            passedOver = new ArrayDeque<>();
          }
          passedOver.add(moved);
        }
      } else if (lastRetElement != null) {
        removeIdentical(lastRetElement);
        lastRetElement = null;
      } else {
        throw new IllegalStateException();
      }
      expectedModCount = modCount;
    }
  }

  @Override
  public int size() {
    return size;
  }

  @Override
  public void clear() {
    modCount++;
    for (int i = 0; i < size; i++) {
      queue[i] = null;
    }
    size = 0;
  }

  public Comparator<? super E> comparator() {
    return comparator;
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

  /**
   * Removes the elements the filter accepts, or those whose presence in c equals inC; the rest
   * keep their array order and the heap is rebuilt over them.
   */
  @SuppressWarnings("unchecked")
  private boolean removeWhere(Predicate<? super E> filter, Collection<?> c, boolean inC) {
    int expected = modCount;
    int n = size;
    boolean[] drop = new boolean[n];
    int dropped = 0;
    for (int i = 0; i < n; i++) {
      E e = (E) queue[i];
      if (filter != null ? filter.test(e) : c.contains(e) == inC) {
        drop[i] = true;
        dropped++;
      }
    }
    if (modCount != expected) {
      throw new ConcurrentModificationException();
    }
    if (dropped == 0) {
      return false;
    }
    int kept = 0;
    for (int i = 0; i < n; i++) {
      if (!drop[i]) {
        queue[kept++] = queue[i];
      }
    }
    for (int i = kept; i < n; i++) {
      queue[i] = null;
    }
    size = kept;
    modCount++;
    heapify();
    return true;
  }

  @Override
  @SuppressWarnings("unchecked")
  public void forEach(Consumer<? super E> action) {
    Objects.requireNonNull(action);
    int expected = modCount;
    int n = size;
    for (int i = 0; i < n && modCount == expected; i++) {
      action.accept((E) queue[i]);
    }
    if (modCount != expected) {
      throw new ConcurrentModificationException();
    }
  }
}
