package java.util;

/** A synchronized list over a growing array. */
public class Vector<E> extends AbstractList<E>
    implements List<E>, RandomAccess, Cloneable, java.io.Serializable {
  private static final int MAX_ARRAY_SIZE = Integer.MAX_VALUE - 8;

  protected Object[] elementData;
  protected int elementCount;
  protected int capacityIncrement;

  public Vector(int initialCapacity, int capacityIncrement) {
    if (initialCapacity < 0) {
      throw new IllegalArgumentException("Illegal Capacity: " + initialCapacity);
    }
    this.elementData = new Object[initialCapacity];
    this.capacityIncrement = capacityIncrement;
  }

  public Vector(int initialCapacity) {
    this(initialCapacity, 0);
  }

  public Vector() {
    this(10);
  }

  public Vector(Collection<? extends E> c) {
    Object[] a = c.toArray();
    elementCount = a.length;
    elementData = Arrays.copyOf(a, elementCount, Object[].class);
  }

  public synchronized void copyInto(Object[] anArray) {
    System.arraycopy(elementData, 0, anArray, 0, elementCount);
  }

  public synchronized void trimToSize() {
    modCount++;
    if (elementCount < elementData.length) {
      elementData = Arrays.copyOf(elementData, elementCount);
    }
  }

  public synchronized void ensureCapacity(int minCapacity) {
    if (minCapacity > 0) {
      modCount++;
      if (minCapacity > elementData.length) {
        grow(minCapacity);
      }
    }
  }

  private void grow(int minCapacity) {
    int oldCapacity = elementData.length;
    int newCapacity = oldCapacity + ((capacityIncrement > 0) ? capacityIncrement : oldCapacity);
    if (newCapacity - minCapacity < 0) {
      newCapacity = minCapacity;
    }
    if (newCapacity - MAX_ARRAY_SIZE > 0) {
      if (minCapacity < 0) {
        throw new OutOfMemoryError();
      }
      newCapacity = (minCapacity > MAX_ARRAY_SIZE) ? Integer.MAX_VALUE : MAX_ARRAY_SIZE;
    }
    elementData = Arrays.copyOf(elementData, newCapacity);
  }

  public synchronized void setSize(int newSize) {
    modCount++;
    if (newSize > elementData.length) {
      grow(newSize);
    }
    for (int i = newSize; i < elementCount; i++) {
      elementData[i] = null;
    }
    elementCount = newSize;
  }

  public synchronized int capacity() {
    return elementData.length;
  }

  @Override
  public synchronized int size() {
    return elementCount;
  }

  @Override
  public synchronized boolean isEmpty() {
    return elementCount == 0;
  }

  public Enumeration<E> elements() {
    return new Enumeration<E>() {
      int count = 0;

      @Override
      public boolean hasMoreElements() {
        return count < elementCount;
      }

      @Override
      public E nextElement() {
        synchronized (Vector.this) {
          if (count < elementCount) {
            return elementData(count++);
          }
        }
        throw new NoSuchElementException("Vector Enumeration");
      }
    };
  }

  @Override
  public boolean contains(Object o) {
    return indexOf(o, 0) >= 0;
  }

  @Override
  public int indexOf(Object o) {
    return indexOf(o, 0);
  }

  public synchronized int indexOf(Object o, int index) {
    for (int i = index; i < elementCount; i++) {
      if (Objects.equals(o, elementData[i])) {
        return i;
      }
    }
    return -1;
  }

  @Override
  public synchronized int lastIndexOf(Object o) {
    return lastIndexOf(o, elementCount - 1);
  }

  public synchronized int lastIndexOf(Object o, int index) {
    if (index >= elementCount) {
      throw new IndexOutOfBoundsException(index + " >= " + elementCount);
    }
    for (int i = index; i >= 0; i--) {
      if (Objects.equals(o, elementData[i])) {
        return i;
      }
    }
    return -1;
  }

  public synchronized E elementAt(int index) {
    if (index >= elementCount) {
      throw new ArrayIndexOutOfBoundsException(index + " >= " + elementCount);
    }
    return elementData(index);
  }

  public synchronized E firstElement() {
    if (elementCount == 0) {
      throw new NoSuchElementException();
    }
    return elementData(0);
  }

  public synchronized E lastElement() {
    if (elementCount == 0) {
      throw new NoSuchElementException();
    }
    return elementData(elementCount - 1);
  }

  public synchronized void setElementAt(E obj, int index) {
    if (index >= elementCount) {
      throw new ArrayIndexOutOfBoundsException(index + " >= " + elementCount);
    }
    elementData[index] = obj;
  }

  public synchronized void removeElementAt(int index) {
    if (index >= elementCount) {
      throw new ArrayIndexOutOfBoundsException(index + " >= " + elementCount);
    } else if (index < 0) {
      throw new ArrayIndexOutOfBoundsException(index);
    }
    modCount++;
    int j = elementCount - index - 1;
    if (j > 0) {
      System.arraycopy(elementData, index + 1, elementData, index, j);
    }
    elementCount--;
    elementData[elementCount] = null;
  }

  public synchronized void insertElementAt(E obj, int index) {
    if (index > elementCount) {
      throw new ArrayIndexOutOfBoundsException(index + " > " + elementCount);
    }
    modCount++;
    if (elementCount == elementData.length) {
      grow(elementCount + 1);
    }
    System.arraycopy(elementData, index, elementData, index + 1, elementCount - index);
    elementData[index] = obj;
    elementCount++;
  }

  public synchronized void addElement(E obj) {
    modCount++;
    if (elementCount == elementData.length) {
      grow(elementCount + 1);
    }
    elementData[elementCount++] = obj;
  }

  public synchronized boolean removeElement(Object obj) {
    modCount++;
    int i = indexOf(obj);
    if (i >= 0) {
      removeElementAt(i);
      return true;
    }
    return false;
  }

  public synchronized void removeAllElements() {
    for (int i = 0; i < elementCount; i++) {
      elementData[i] = null;
    }
    modCount++;
    elementCount = 0;
  }

  @Override
  public synchronized Object clone() {
    try {
      @SuppressWarnings("unchecked")
      Vector<E> v = (Vector<E>) super.clone();
      v.elementData = Arrays.copyOf(elementData, elementCount);
      v.modCount = 0;
      return v;
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
  }

  @Override
  public synchronized Object[] toArray() {
    return Arrays.copyOf(elementData, elementCount);
  }

  @Override
  @SuppressWarnings("unchecked")
  public synchronized <T> T[] toArray(T[] a) {
    if (a.length < elementCount) {
      return (T[]) Arrays.copyOf(elementData, elementCount, a.getClass());
    }
    System.arraycopy(elementData, 0, a, 0, elementCount);
    if (a.length > elementCount) {
      a[elementCount] = null;
    }
    return a;
  }

  @SuppressWarnings("unchecked")
  E elementData(int index) {
    return (E) elementData[index];
  }

  @Override
  public synchronized E get(int index) {
    if (index >= elementCount) {
      throw new ArrayIndexOutOfBoundsException(index);
    }
    return elementData(index);
  }

  @Override
  public synchronized E set(int index, E element) {
    if (index >= elementCount) {
      throw new ArrayIndexOutOfBoundsException(index);
    }
    E oldValue = elementData(index);
    elementData[index] = element;
    return oldValue;
  }

  @Override
  public synchronized boolean add(E e) {
    addElement(e);
    return true;
  }

  @Override
  public boolean remove(Object o) {
    return removeElement(o);
  }

  @Override
  public void add(int index, E element) {
    insertElementAt(element, index);
  }

  @Override
  public synchronized E remove(int index) {
    modCount++;
    if (index >= elementCount) {
      throw new ArrayIndexOutOfBoundsException(index);
    }
    E oldValue = elementData(index);
    int numMoved = elementCount - index - 1;
    if (numMoved > 0) {
      System.arraycopy(elementData, index + 1, elementData, index, numMoved);
    }
    elementData[--elementCount] = null;
    return oldValue;
  }

  @Override
  public void clear() {
    removeAllElements();
  }

  @Override
  public synchronized boolean containsAll(Collection<?> c) {
    return super.containsAll(c);
  }

  @Override
  public synchronized boolean addAll(Collection<? extends E> c) {
    Object[] a = c.toArray();
    modCount++;
    int numNew = a.length;
    if (elementCount + numNew > elementData.length) {
      grow(elementCount + numNew);
    }
    System.arraycopy(a, 0, elementData, elementCount, numNew);
    elementCount += numNew;
    return numNew != 0;
  }

  @Override
  public synchronized boolean removeAll(Collection<?> c) {
    return super.removeAll(c);
  }

  @Override
  public synchronized boolean retainAll(Collection<?> c) {
    return super.retainAll(c);
  }

  @Override
  public synchronized boolean addAll(int index, Collection<? extends E> c) {
    if (index < 0 || index > elementCount) {
      throw new ArrayIndexOutOfBoundsException(index);
    }
    Object[] a = c.toArray();
    modCount++;
    int numNew = a.length;
    if (elementCount + numNew > elementData.length) {
      grow(elementCount + numNew);
    }
    int numMoved = elementCount - index;
    if (numMoved > 0) {
      System.arraycopy(elementData, index, elementData, index + numNew, numMoved);
    }
    System.arraycopy(a, 0, elementData, index, numNew);
    elementCount += numNew;
    return numNew != 0;
  }

  @Override
  public synchronized boolean equals(Object o) {
    return super.equals(o);
  }

  @Override
  public synchronized int hashCode() {
    return super.hashCode();
  }

  @Override
  public synchronized String toString() {
    return super.toString();
  }

  @Override
  protected synchronized void removeRange(int fromIndex, int toIndex) {
    modCount++;
    int numMoved = elementCount - toIndex;
    System.arraycopy(elementData, toIndex, elementData, fromIndex, numMoved);
    int newElementCount = elementCount - (toIndex - fromIndex);
    while (elementCount != newElementCount) {
      elementData[--elementCount] = null;
    }
  }
}
