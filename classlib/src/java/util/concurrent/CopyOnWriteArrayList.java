package java.util.concurrent;

import java.util.AbstractList;
import java.util.Arrays;
import java.util.Collection;
import java.util.Comparator;
import java.util.ConcurrentModificationException;
import java.util.Iterator;
import java.util.List;
import java.util.ListIterator;
import java.util.NoSuchElementException;
import java.util.Objects;
import java.util.RandomAccess;
import java.util.function.Consumer;
import java.util.function.Predicate;
import java.util.function.UnaryOperator;

/**
 * A list whose every change copies its array under one lock and publishes the copy through a
 * volatile field, so reads take no lock and an iterator walks the array of the moment it was
 * made (a snapshot that changes never reach, and that refuses changes through it).
 */
public class CopyOnWriteArrayList<E>
    implements List<E>, RandomAccess, Cloneable, java.io.Serializable {
  private static final long serialVersionUID = 8673264195747942595L;

  final transient Object lock = new Object();
  private transient volatile Object[] array;

  final Object[] getArray() {
    return array;
  }

  final void setArray(Object[] a) {
    array = a;
  }

  public CopyOnWriteArrayList() {
    setArray(new Object[0]);
  }

  public CopyOnWriteArrayList(Collection<? extends E> c) {
    Object[] es;
    if (c.getClass() == CopyOnWriteArrayList.class) {
      es = ((CopyOnWriteArrayList<?>) c).getArray();
    } else {
      es = c.toArray();
      if (es.getClass() != Object[].class) {
        es = Arrays.copyOf(es, es.length, Object[].class);
      }
    }
    setArray(es);
  }

  public CopyOnWriteArrayList(E[] toCopyIn) {
    setArray(Arrays.copyOf(toCopyIn, toCopyIn.length, Object[].class));
  }

  @Override
  public int size() {
    return getArray().length;
  }

  @Override
  public boolean isEmpty() {
    return size() == 0;
  }

  private static int indexOfRange(Object o, Object[] es, int from, int to) {
    for (int i = from; i < to; i++) {
      if (o == null ? es[i] == null : o.equals(es[i])) {
        return i;
      }
    }
    return -1;
  }

  private static int lastIndexOfRange(Object o, Object[] es, int from, int to) {
    for (int i = to - 1; i >= from; i--) {
      if (o == null ? es[i] == null : o.equals(es[i])) {
        return i;
      }
    }
    return -1;
  }

  @Override
  public boolean contains(Object o) {
    return indexOf(o) >= 0;
  }

  @Override
  public int indexOf(Object o) {
    Object[] es = getArray();
    return indexOfRange(o, es, 0, es.length);
  }

  public int indexOf(E e, int index) {
    Object[] es = getArray();
    return indexOfRange(e, es, index, es.length);
  }

  @Override
  public int lastIndexOf(Object o) {
    Object[] es = getArray();
    return lastIndexOfRange(o, es, 0, es.length);
  }

  public int lastIndexOf(E e, int index) {
    Object[] es = getArray();
    if (index >= es.length) {
      Object unused = es[index]; // the array's own index error
    }
    return lastIndexOfRange(e, es, 0, index + 1);
  }

  @Override
  public Object clone() {
    try {
      return super.clone();
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  @Override
  public Object[] toArray() {
    return getArray().clone();
  }

  @Override
  @SuppressWarnings("unchecked")
  public <T> T[] toArray(T[] a) {
    Object[] es = getArray();
    int len = es.length;
    if (a.length < len) {
      return (T[]) Arrays.copyOf(es, len, a.getClass());
    }
    System.arraycopy(es, 0, a, 0, len);
    if (a.length > len) {
      a[len] = null;
    }
    return a;
  }

  @SuppressWarnings("unchecked")
  static <E> E elementAt(Object[] a, int index) {
    return (E) a[index];
  }

  static String outOfBounds(int index, int size) {
    return "Index: " + index + ", Size: " + size;
  }

  @Override
  public E get(int index) {
    return elementAt(getArray(), index);
  }

  @Override
  public E set(int index, E element) {
    synchronized (lock) {
      Object[] es = getArray();
      E old = elementAt(es, index);
      if (old != element) {
        es = es.clone();
        es[index] = element;
      }
      setArray(es); // a volatile write even when unchanged
      return old;
    }
  }

  @Override
  public boolean add(E e) {
    synchronized (lock) {
      Object[] es = getArray();
      int len = es.length;
      es = Arrays.copyOf(es, len + 1);
      es[len] = e;
      setArray(es);
      return true;
    }
  }

  @Override
  public void add(int index, E element) {
    synchronized (lock) {
      Object[] es = getArray();
      int len = es.length;
      if (index > len || index < 0) {
        throw new IndexOutOfBoundsException(outOfBounds(index, len));
      }
      Object[] next = new Object[len + 1];
      System.arraycopy(es, 0, next, 0, index);
      System.arraycopy(es, index, next, index + 1, len - index);
      next[index] = element;
      setArray(next);
    }
  }

  @Override
  public E remove(int index) {
    synchronized (lock) {
      Object[] es = getArray();
      int len = es.length;
      E old = elementAt(es, index);
      Object[] next = new Object[len - 1];
      System.arraycopy(es, 0, next, 0, index);
      System.arraycopy(es, index + 1, next, index, len - index - 1);
      setArray(next);
      return old;
    }
  }

  @Override
  public boolean remove(Object o) {
    synchronized (lock) {
      Object[] es = getArray();
      int i = indexOfRange(o, es, 0, es.length);
      if (i < 0) {
        return false;
      }
      remove(i);
      return true;
    }
  }

  void removeRange(int fromIndex, int toIndex) {
    synchronized (lock) {
      Object[] es = getArray();
      int len = es.length;
      if (fromIndex < 0 || toIndex > len || toIndex < fromIndex) {
        throw new IndexOutOfBoundsException();
      }
      Object[] next = new Object[len - (toIndex - fromIndex)];
      System.arraycopy(es, 0, next, 0, fromIndex);
      System.arraycopy(es, toIndex, next, fromIndex, len - toIndex);
      setArray(next);
    }
  }

  public boolean addIfAbsent(E e) {
    synchronized (lock) {
      Object[] es = getArray();
      if (indexOfRange(e, es, 0, es.length) >= 0) {
        return false;
      }
      Object[] next = Arrays.copyOf(es, es.length + 1);
      next[es.length] = e;
      setArray(next);
      return true;
    }
  }

  @Override
  public boolean containsAll(Collection<?> c) {
    Object[] es = getArray();
    for (Object e : c) {
      if (indexOfRange(e, es, 0, es.length) < 0) {
        return false;
      }
    }
    return true;
  }

  @Override
  public boolean removeAll(Collection<?> c) {
    Objects.requireNonNull(c);
    return bulkRemove(new InCollection(c, true), 0, size());
  }

  @Override
  public boolean retainAll(Collection<?> c) {
    Objects.requireNonNull(c);
    return bulkRemove(new InCollection(c, false), 0, size());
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

  public int addAllAbsent(Collection<? extends E> c) {
    Object[] cs = c.toArray();
    if (cs.length == 0) {
      return 0;
    }
    synchronized (lock) {
      Object[] es = getArray();
      int len = es.length;
      int added = 0;
      for (int i = 0; i < cs.length; ++i) {
        Object e = cs[i];
        if (indexOfRange(e, es, 0, len) < 0 && indexOfRange(e, cs, 0, added) < 0) {
          cs[added++] = e;
        }
      }
      if (added > 0) {
        Object[] next = Arrays.copyOf(es, len + added);
        System.arraycopy(cs, 0, next, len, added);
        setArray(next);
      }
      return added;
    }
  }

  @Override
  public void clear() {
    synchronized (lock) {
      setArray(new Object[0]);
    }
  }

  @Override
  public boolean addAll(Collection<? extends E> c) {
    Object[] cs = (c.getClass() == CopyOnWriteArrayList.class)
        ? ((CopyOnWriteArrayList<?>) c).getArray() : c.toArray();
    if (cs.length == 0) {
      return false;
    }
    synchronized (lock) {
      Object[] es = getArray();
      int len = es.length;
      Object[] next = Arrays.copyOf(es, len + cs.length);
      System.arraycopy(cs, 0, next, len, cs.length);
      setArray(next);
      return true;
    }
  }

  @Override
  public boolean addAll(int index, Collection<? extends E> c) {
    Object[] cs = c.toArray();
    synchronized (lock) {
      Object[] es = getArray();
      int len = es.length;
      if (index > len || index < 0) {
        throw new IndexOutOfBoundsException(outOfBounds(index, len));
      }
      if (cs.length == 0) {
        return false;
      }
      Object[] next = new Object[len + cs.length];
      System.arraycopy(es, 0, next, 0, index);
      System.arraycopy(cs, 0, next, index, cs.length);
      System.arraycopy(es, index, next, index + cs.length, len - index);
      setArray(next);
      return true;
    }
  }

  @Override
  public void forEach(Consumer<? super E> action) {
    Objects.requireNonNull(action);
    for (Object x : getArray()) {
      @SuppressWarnings("unchecked")
      E e = (E) x;
      action.accept(e);
    }
  }

  @Override
  public boolean removeIf(Predicate<? super E> filter) {
    Objects.requireNonNull(filter);
    return bulkRemove(filter, 0, size());
  }

  /** Removes the elements of [from, to) that the filter accepts, as one change. */
  @SuppressWarnings("unchecked")
  boolean bulkRemove(Predicate<? super E> filter, int from, int to) {
    synchronized (lock) {
      Object[] es = getArray();
      Object[] kept = new Object[es.length];
      int n = 0;
      System.arraycopy(es, 0, kept, 0, from);
      n = from;
      for (int i = from; i < to; i++) {
        if (!filter.test((E) es[i])) {
          kept[n++] = es[i];
        }
      }
      if (n == to) {
        return false;
      }
      System.arraycopy(es, to, kept, n, es.length - to);
      n += es.length - to;
      setArray(Arrays.copyOf(kept, n));
      return true;
    }
  }

  @Override
  public void replaceAll(UnaryOperator<E> operator) {
    Objects.requireNonNull(operator);
    replaceAllRange(operator, 0, size());
  }

  @SuppressWarnings("unchecked")
  void replaceAllRange(UnaryOperator<E> operator, int from, int to) {
    synchronized (lock) {
      Object[] es = getArray().clone();
      for (int i = from; i < to; i++) {
        es[i] = operator.apply((E) es[i]);
      }
      setArray(es);
    }
  }

  @Override
  public void sort(Comparator<? super E> c) {
    sortRange(c, 0, size());
  }

  @SuppressWarnings("unchecked")
  void sortRange(Comparator<? super E> c, int from, int to) {
    synchronized (lock) {
      Object[] es = getArray().clone();
      Arrays.sort((E[]) es, from, to, c);
      setArray(es);
    }
  }

  @Override
  public String toString() {
    return Arrays.toString(getArray());
  }

  @Override
  public boolean equals(Object o) {
    if (o == this) {
      return true;
    }
    if (!(o instanceof List)) {
      return false;
    }
    Iterator<?> it = ((List<?>) o).iterator();
    for (Object e : getArray()) {
      if (!it.hasNext() || !Objects.equals(e, it.next())) {
        return false;
      }
    }
    return !it.hasNext();
  }

  @Override
  public int hashCode() {
    int h = 1;
    for (Object e : getArray()) {
      h = 31 * h + (e == null ? 0 : e.hashCode());
    }
    return h;
  }

  @Override
  public Iterator<E> iterator() {
    return new Snapshot<E>(getArray(), 0);
  }

  @Override
  public ListIterator<E> listIterator() {
    return new Snapshot<E>(getArray(), 0);
  }

  @Override
  public ListIterator<E> listIterator(int index) {
    Object[] es = getArray();
    if (index < 0 || index > es.length) {
      throw new IndexOutOfBoundsException(outOfBounds(index, es.length));
    }
    return new Snapshot<E>(es, index);
  }

  /** An iterator over one array: it sees no later change and makes none. */
  static final class Snapshot<E> implements ListIterator<E> {
    private final Object[] snapshot;
    private int cursor;

    Snapshot(Object[] es, int initialCursor) {
      snapshot = es;
      cursor = initialCursor;
    }

    @Override
    public boolean hasNext() {
      return cursor < snapshot.length;
    }

    @Override
    public boolean hasPrevious() {
      return cursor > 0;
    }

    @Override
    @SuppressWarnings("unchecked")
    public E next() {
      if (!hasNext()) {
        throw new NoSuchElementException();
      }
      return (E) snapshot[cursor++];
    }

    @Override
    @SuppressWarnings("unchecked")
    public E previous() {
      if (!hasPrevious()) {
        throw new NoSuchElementException();
      }
      return (E) snapshot[--cursor];
    }

    @Override
    public int nextIndex() {
      return cursor;
    }

    @Override
    public int previousIndex() {
      return cursor - 1;
    }

    @Override
    public void remove() {
      throw new UnsupportedOperationException();
    }

    @Override
    public void set(E e) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void add(E e) {
      throw new UnsupportedOperationException();
    }

    @Override
    @SuppressWarnings("unchecked")
    public void forEachRemaining(Consumer<? super E> action) {
      Objects.requireNonNull(action);
      int size = snapshot.length;
      int i = cursor;
      cursor = size;
      for (; i < size; i++) {
        action.accept((E) snapshot[i]);
      }
    }
  }

  @Override
  public List<E> subList(int fromIndex, int toIndex) {
    synchronized (lock) {
      Object[] es = getArray();
      if (fromIndex < 0 || toIndex > es.length || fromIndex > toIndex) {
        throw new IndexOutOfBoundsException();
      }
      return new SubList<E>(this, es, fromIndex, toIndex - fromIndex);
    }
  }

  /**
   * A range of the list, valid while the list's array is the one it last saw: any change made
   * outside it gives ConcurrentModificationException at its next use.
   */
  private static final class SubList<E> extends AbstractList<E> implements RandomAccess {
    private final CopyOnWriteArrayList<E> list;
    private final int offset;
    private int size;
    private Object[] expected;

    SubList(CopyOnWriteArrayList<E> list, Object[] es, int offset, int size) {
      this.list = list;
      this.expected = es;
      this.offset = offset;
      this.size = size;
    }

    private void checkForComodification() {
      if (list.getArray() != expected) {
        throw new ConcurrentModificationException();
      }
    }

    private void rangeCheck(int index) {
      if (index < 0 || index >= size) {
        throw new IndexOutOfBoundsException(outOfBounds(index, size));
      }
    }

    private void rangeCheckForAdd(int index) {
      if (index < 0 || index > size) {
        throw new IndexOutOfBoundsException(outOfBounds(index, size));
      }
    }

    @Override
    public E get(int index) {
      synchronized (list.lock) {
        rangeCheck(index);
        checkForComodification();
        return list.get(offset + index);
      }
    }

    @Override
    public int size() {
      synchronized (list.lock) {
        checkForComodification();
        return size;
      }
    }

    @Override
    public E set(int index, E element) {
      synchronized (list.lock) {
        rangeCheck(index);
        checkForComodification();
        E x = list.set(offset + index, element);
        expected = list.getArray();
        return x;
      }
    }

    @Override
    public boolean add(E element) {
      synchronized (list.lock) {
        checkForComodification();
        list.add(offset + size, element);
        expected = list.getArray();
        size++;
      }
      return true;
    }

    @Override
    public void add(int index, E element) {
      synchronized (list.lock) {
        checkForComodification();
        rangeCheckForAdd(index);
        list.add(offset + index, element);
        expected = list.getArray();
        size++;
      }
    }

    @Override
    public boolean addAll(Collection<? extends E> c) {
      synchronized (list.lock) {
        checkForComodification();
        int before = list.size();
        boolean modified = list.addAll(offset + size, c);
        size += list.size() - before;
        expected = list.getArray();
        return modified;
      }
    }

    @Override
    public E remove(int index) {
      synchronized (list.lock) {
        rangeCheck(index);
        checkForComodification();
        E result = list.remove(offset + index);
        expected = list.getArray();
        size--;
        return result;
      }
    }

    @Override
    public void clear() {
      synchronized (list.lock) {
        checkForComodification();
        list.removeRange(offset, offset + size);
        expected = list.getArray();
        size = 0;
      }
    }

    @Override
    public boolean remove(Object o) {
      synchronized (list.lock) {
        checkForComodification();
        int i = indexOfRange(o, expected, offset, offset + size);
        if (i < 0) {
          return false;
        }
        remove(i - offset);
        return true;
      }
    }

    @Override
    public Iterator<E> iterator() {
      return listIterator(0);
    }

    @Override
    public ListIterator<E> listIterator(int index) {
      synchronized (list.lock) {
        checkForComodification();
        rangeCheckForAdd(index);
        return new SubSnapshot<E>(expected, offset, size, index);
      }
    }

    @Override
    public List<E> subList(int fromIndex, int toIndex) {
      synchronized (list.lock) {
        checkForComodification();
        if (fromIndex < 0 || toIndex > size || fromIndex > toIndex) {
          throw new IndexOutOfBoundsException();
        }
        return new SubList<E>(list, expected, offset + fromIndex, toIndex - fromIndex);
      }
    }

    @Override
    public void forEach(Consumer<? super E> action) {
      Objects.requireNonNull(action);
      Object[] es;
      synchronized (list.lock) {
        checkForComodification();
        es = expected;
      }
      for (int i = offset, end = offset + size; i < end; i++) {
        action.accept(CopyOnWriteArrayList.<E>elementAt(es, i));
      }
    }

    @Override
    public void replaceAll(UnaryOperator<E> operator) {
      Objects.requireNonNull(operator);
      synchronized (list.lock) {
        checkForComodification();
        list.replaceAllRange(operator, offset, offset + size);
        expected = list.getArray();
      }
    }

    @Override
    public void sort(Comparator<? super E> c) {
      synchronized (list.lock) {
        checkForComodification();
        list.sortRange(c, offset, offset + size);
        expected = list.getArray();
      }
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

    @Override
    public boolean removeIf(Predicate<? super E> filter) {
      Objects.requireNonNull(filter);
      return removeWhere(filter);
    }

    private boolean removeWhere(Predicate<? super E> filter) {
      synchronized (list.lock) {
        checkForComodification();
        int before = list.size();
        boolean modified = list.bulkRemove(filter, offset, offset + size);
        if (modified) {
          size -= before - list.size();
          expected = list.getArray();
        }
        return modified;
      }
    }
  }

  /** A snapshot iterator over a range of an array. */
  private static final class SubSnapshot<E> implements ListIterator<E> {
    private final Snapshot<E> it;
    private final int offset;
    private final int size;

    SubSnapshot(Object[] es, int offset, int size, int index) {
      this.it = new Snapshot<E>(es, offset + index);
      this.offset = offset;
      this.size = size;
    }

    @Override
    public boolean hasNext() {
      return nextIndex() < size;
    }

    @Override
    public E next() {
      if (!hasNext()) {
        throw new NoSuchElementException();
      }
      return it.next();
    }

    @Override
    public boolean hasPrevious() {
      return previousIndex() >= 0;
    }

    @Override
    public E previous() {
      if (!hasPrevious()) {
        throw new NoSuchElementException();
      }
      return it.previous();
    }

    @Override
    public int nextIndex() {
      return it.nextIndex() - offset;
    }

    @Override
    public int previousIndex() {
      return it.previousIndex() - offset;
    }

    @Override
    public void remove() {
      throw new UnsupportedOperationException();
    }

    @Override
    public void set(E e) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void add(E e) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void forEachRemaining(Consumer<? super E> action) {
      Objects.requireNonNull(action);
      while (hasNext()) {
        action.accept(it.next());
      }
    }
  }
}
