package java.util;

import java.util.function.Consumer;
import java.util.function.Predicate;
import java.util.function.UnaryOperator;

/** A list over a growing array. */
public class ArrayList<E> extends AbstractList<E>
    implements List<E>, RandomAccess, Cloneable, java.io.Serializable {
  private static final int DEFAULT_CAPACITY = 10;
  private static final Object[] EMPTY_ELEMENTDATA = {};
  private static final Object[] DEFAULTCAPACITY_EMPTY_ELEMENTDATA = {};
  private static final int MAX_ARRAY_SIZE = Integer.MAX_VALUE - 8;

  transient Object[] elementData;
  private int size;

  public ArrayList(int initialCapacity) {
    if (initialCapacity > 0) {
      this.elementData = new Object[initialCapacity];
    } else if (initialCapacity == 0) {
      this.elementData = EMPTY_ELEMENTDATA;
    } else {
      throw new IllegalArgumentException("Illegal Capacity: " + initialCapacity);
    }
  }

  public ArrayList() {
    this.elementData = DEFAULTCAPACITY_EMPTY_ELEMENTDATA;
  }

  public ArrayList(Collection<? extends E> c) {
    Object[] a = c.toArray();
    size = a.length;
    elementData = size == 0 ? EMPTY_ELEMENTDATA : Arrays.copyOf(a, size, Object[].class);
  }

  public void trimToSize() {
    modCount++;
    if (size < elementData.length) {
      elementData = (size == 0) ? EMPTY_ELEMENTDATA : Arrays.copyOf(elementData, size);
    }
  }

  public void ensureCapacity(int minCapacity) {
    if (minCapacity > elementData.length
        && !(elementData == DEFAULTCAPACITY_EMPTY_ELEMENTDATA
            && minCapacity <= DEFAULT_CAPACITY)) {
      modCount++;
      grow(minCapacity);
    }
  }

  private Object[] grow(int minCapacity) {
    int oldCapacity = elementData.length;
    if (oldCapacity > 0 || elementData != DEFAULTCAPACITY_EMPTY_ELEMENTDATA) {
      int newCapacity = oldCapacity + Math.max(minCapacity - oldCapacity, oldCapacity >> 1);
      if (newCapacity < 0 || newCapacity > MAX_ARRAY_SIZE) {
        if (minCapacity < 0) {
          throw new OutOfMemoryError();
        }
        newCapacity = Math.max(minCapacity, MAX_ARRAY_SIZE);
      }
      return elementData = Arrays.copyOf(elementData, newCapacity);
    }
    return elementData = new Object[Math.max(DEFAULT_CAPACITY, minCapacity)];
  }

  @Override
  public int size() {
    return size;
  }

  @Override
  public boolean isEmpty() {
    return size == 0;
  }

  @Override
  public boolean contains(Object o) {
    return indexOf(o) >= 0;
  }

  @Override
  public int indexOf(Object o) {
    for (int i = 0; i < size; i++) {
      if (Objects.equals(o, elementData[i])) {
        return i;
      }
    }
    return -1;
  }

  @Override
  public int lastIndexOf(Object o) {
    for (int i = size - 1; i >= 0; i--) {
      if (Objects.equals(o, elementData[i])) {
        return i;
      }
    }
    return -1;
  }

  @Override
  public Object clone() {
    try {
      @SuppressWarnings("unchecked")
      ArrayList<E> v = (ArrayList<E>) super.clone();
      v.elementData = Arrays.copyOf(elementData, size);
      v.modCount = 0;
      return v;
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
  }

  @Override
  public Object[] toArray() {
    return Arrays.copyOf(elementData, size);
  }

  @Override
  @SuppressWarnings("unchecked")
  public <T> T[] toArray(T[] a) {
    if (a.length < size) {
      return (T[]) Arrays.copyOf(elementData, size, a.getClass());
    }
    System.arraycopy(elementData, 0, a, 0, size);
    if (a.length > size) {
      a[size] = null;
    }
    return a;
  }

  @SuppressWarnings("unchecked")
  E elementData(int index) {
    return (E) elementData[index];
  }

  @Override
  public E get(int index) {
    checkIndex(index);
    return elementData(index);
  }

  @Override
  public E set(int index, E element) {
    checkIndex(index);
    E oldValue = elementData(index);
    elementData[index] = element;
    return oldValue;
  }

  @Override
  public boolean add(E e) {
    modCount++;
    if (size == elementData.length) {
      grow(size + 1);
    }
    elementData[size++] = e;
    return true;
  }

  @Override
  public void add(int index, E element) {
    rangeCheckForAdd(index);
    modCount++;
    if (size == elementData.length) {
      grow(size + 1);
    }
    System.arraycopy(elementData, index, elementData, index + 1, size - index);
    elementData[index] = element;
    size++;
  }

  @Override
  public E remove(int index) {
    checkIndex(index);
    E oldValue = elementData(index);
    fastRemove(index);
    return oldValue;
  }

  @Override
  public boolean remove(Object o) {
    int i = indexOf(o);
    if (i < 0) {
      return false;
    }
    fastRemove(i);
    return true;
  }

  private void fastRemove(int i) {
    modCount++;
    int newSize = size - 1;
    if (newSize > i) {
      System.arraycopy(elementData, i + 1, elementData, i, newSize - i);
    }
    elementData[size = newSize] = null;
  }

  @Override
  public void clear() {
    modCount++;
    for (int i = 0; i < size; i++) {
      elementData[i] = null;
    }
    size = 0;
  }

  @Override
  public boolean addAll(Collection<? extends E> c) {
    Object[] a = c.toArray();
    modCount++;
    int numNew = a.length;
    if (numNew == 0) {
      return false;
    }
    if (numNew > elementData.length - size) {
      grow(size + numNew);
    }
    System.arraycopy(a, 0, elementData, size, numNew);
    size += numNew;
    return true;
  }

  @Override
  public boolean addAll(int index, Collection<? extends E> c) {
    rangeCheckForAdd(index);
    Object[] a = c.toArray();
    modCount++;
    int numNew = a.length;
    if (numNew == 0) {
      return false;
    }
    if (numNew > elementData.length - size) {
      grow(size + numNew);
    }
    int numMoved = size - index;
    if (numMoved > 0) {
      System.arraycopy(elementData, index, elementData, index + numNew, numMoved);
    }
    System.arraycopy(a, 0, elementData, index, numNew);
    size += numNew;
    return true;
  }

  @Override
  protected void removeRange(int fromIndex, int toIndex) {
    if (fromIndex > toIndex) {
      throw new IndexOutOfBoundsException(
          "From Index: " + fromIndex + " > To Index: " + toIndex);
    }
    modCount++;
    System.arraycopy(elementData, toIndex, elementData, fromIndex, size - toIndex);
    int newSize = size - (toIndex - fromIndex);
    for (int i = newSize; i < size; i++) {
      elementData[i] = null;
    }
    size = newSize;
  }

  private void checkIndex(int index) {
    if (index < 0 || index >= size) {
      throw new IndexOutOfBoundsException("Index " + index + " out of bounds for length " + size);
    }
  }

  private void rangeCheckForAdd(int index) {
    if (index > size || index < 0) {
      throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + size);
    }
  }

  @Override
  public boolean removeAll(Collection<?> c) {
    return batchRemove(c, false);
  }

  @Override
  public boolean retainAll(Collection<?> c) {
    return batchRemove(c, true);
  }

  private boolean batchRemove(Collection<?> c, boolean complement) {
    Objects.requireNonNull(c);
    int w = 0;
    for (int r = 0; r < size; r++) {
      if (c.contains(elementData[r]) == complement) {
        elementData[w++] = elementData[r];
      }
    }
    if (w == size) {
      return false;
    }
    modCount += size - w;
    for (int i = w; i < size; i++) {
      elementData[i] = null;
    }
    size = w;
    return true;
  }

  @Override
  public boolean removeIf(Predicate<? super E> filter) {
    Objects.requireNonNull(filter);
    int expected = modCount;
    int w = 0;
    for (int r = 0; r < size; r++) {
      @SuppressWarnings("unchecked")
      E e = (E) elementData[r];
      if (!filter.test(e)) {
        elementData[w++] = e;
      }
    }
    if (modCount != expected) {
      throw new ConcurrentModificationException();
    }
    if (w == size) {
      return false;
    }
    for (int i = w; i < size; i++) {
      elementData[i] = null;
    }
    size = w;
    modCount++;
    return true;
  }

  @Override
  public void forEach(Consumer<? super E> action) {
    Objects.requireNonNull(action);
    final int expectedModCount = modCount;
    final int size = this.size;
    for (int i = 0; modCount == expectedModCount && i < size; i++) {
      action.accept(elementData(i));
    }
    if (modCount != expectedModCount) {
      throw new ConcurrentModificationException();
    }
  }

  @Override
  public void replaceAll(UnaryOperator<E> operator) {
    Objects.requireNonNull(operator);
    final int expectedModCount = modCount;
    for (int i = 0; modCount == expectedModCount && i < size; i++) {
      elementData[i] = operator.apply(elementData(i));
    }
    if (modCount != expectedModCount) {
      throw new ConcurrentModificationException();
    }
    modCount++;
  }

  @Override
  @SuppressWarnings("unchecked")
  public void sort(Comparator<? super E> c) {
    final int expectedModCount = modCount;
    Arrays.sort((E[]) elementData, 0, size, c);
    if (modCount != expectedModCount) {
      throw new ConcurrentModificationException();
    }
    modCount++;
  }

  @Override
  public Iterator<E> iterator() {
    return new Itr();
  }

  @Override
  public ListIterator<E> listIterator() {
    return new ListItr(0);
  }

  @Override
  public ListIterator<E> listIterator(int index) {
    rangeCheckForAdd(index);
    return new ListItr(index);
  }

  private class Itr implements Iterator<E> {
    int cursor;
    int lastRet = -1;
    int expectedModCount = modCount;

    @Override
    public boolean hasNext() {
      return cursor != size;
    }

    @Override
    @SuppressWarnings("unchecked")
    public E next() {
      checkForComodification();
      int i = cursor;
      if (i >= size) {
        throw new NoSuchElementException();
      }
      Object[] data = ArrayList.this.elementData;
      if (i >= data.length) {
        throw new ConcurrentModificationException();
      }
      cursor = i + 1;
      return (E) data[lastRet = i];
    }

    @Override
    public void remove() {
      if (lastRet < 0) {
        throw new IllegalStateException();
      }
      checkForComodification();
      try {
        ArrayList.this.remove(lastRet);
        cursor = lastRet;
        lastRet = -1;
        expectedModCount = modCount;
      } catch (IndexOutOfBoundsException ex) {
        throw new ConcurrentModificationException();
      }
    }

    final void checkForComodification() {
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
    }
  }

  private class ListItr extends Itr implements ListIterator<E> {
    ListItr(int index) {
      cursor = index;
    }

    @Override
    public boolean hasPrevious() {
      return cursor != 0;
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
    @SuppressWarnings("unchecked")
    public E previous() {
      checkForComodification();
      int i = cursor - 1;
      if (i < 0) {
        throw new NoSuchElementException();
      }
      Object[] data = ArrayList.this.elementData;
      if (i >= data.length) {
        throw new ConcurrentModificationException();
      }
      cursor = i;
      return (E) data[lastRet = i];
    }

    @Override
    public void set(E e) {
      if (lastRet < 0) {
        throw new IllegalStateException();
      }
      checkForComodification();
      try {
        ArrayList.this.set(lastRet, e);
      } catch (IndexOutOfBoundsException ex) {
        throw new ConcurrentModificationException();
      }
    }

    @Override
    public void add(E e) {
      checkForComodification();
      try {
        int i = cursor;
        ArrayList.this.add(i, e);
        cursor = i + 1;
        lastRet = -1;
        expectedModCount = modCount;
      } catch (IndexOutOfBoundsException ex) {
        throw new ConcurrentModificationException();
      }
    }
  }

  @Override
  public Spliterator<E> spliterator() {
    return new Splitter(0, -1, 0);
  }

  /** Splits at the middle; binds its end and the expected modCount at first use. */
  private final class Splitter implements Spliterator<E> {
    private int index;
    private int fence;
    private int expectedModCount;

    Splitter(int origin, int fence, int expectedModCount) {
      this.index = origin;
      this.fence = fence;
      this.expectedModCount = expectedModCount;
    }

    private int fence() {
      if (fence < 0) {
        fence = size;
        expectedModCount = modCount;
      }
      return fence;
    }

    @Override
    public Spliterator<E> trySplit() {
      int hi = fence();
      int mid = (index + hi) >>> 1;
      if (mid <= index) {
        return null;
      }
      int lo = index;
      index = mid;
      return new Splitter(lo, mid, expectedModCount);
    }

    @Override
    @SuppressWarnings("unchecked")
    public boolean tryAdvance(java.util.function.Consumer<? super E> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      int hi = fence();
      if (index >= hi) {
        return false;
      }
      E e = (E) elementData[index++];
      action.accept(e);
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      return true;
    }

    @Override
    @SuppressWarnings("unchecked")
    public void forEachRemaining(java.util.function.Consumer<? super E> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      int hi = fence();
      Object[] a = elementData;
      int i = index;
      index = hi;
      for (; i < hi; i++) {
        action.accept((E) a[i]);
      }
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
    }

    @Override
    public long estimateSize() {
      return fence() - index;
    }

    @Override
    public int characteristics() {
      return Spliterator.ORDERED | Spliterator.SIZED | Spliterator.SUBSIZED;
    }
  }
}
