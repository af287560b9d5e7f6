package java.util;

/** Algorithms over collections and the views and small collections they answer. */
public class Collections {
  private Collections() {}

  @SuppressWarnings("rawtypes")
  public static final Set EMPTY_SET = new EmptySet<>();

  @SuppressWarnings("rawtypes")
  public static final List EMPTY_LIST = new EmptyList<>();

  @SuppressWarnings("rawtypes")
  public static final Map EMPTY_MAP = new EmptyMap<>();

  public static <T extends Comparable<? super T>> void sort(List<T> list) {
    list.sort(null);
  }

  public static <T> void sort(List<T> list, Comparator<? super T> c) {
    list.sort(c);
  }

  public static <T> int binarySearch(List<? extends Comparable<? super T>> list, T key) {
    int low = 0;
    int high = list.size() - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      int cmp = list.get(mid).compareTo(key);
      if (cmp < 0) {
        low = mid + 1;
      } else if (cmp > 0) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  @SuppressWarnings("unchecked")
  public static <T> int binarySearch(List<? extends T> list, T key, Comparator<? super T> c) {
    if (c == null) {
      return binarySearch((List<? extends Comparable<? super T>>) list, key);
    }
    int low = 0;
    int high = list.size() - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      int cmp = c.compare(list.get(mid), key);
      if (cmp < 0) {
        low = mid + 1;
      } else if (cmp > 0) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  @SuppressWarnings({"rawtypes", "unchecked"})
  public static void reverse(List<?> list) {
    List l = list;
    for (int i = 0, j = l.size() - 1; i < j; i++, j--) {
      l.set(i, l.set(j, l.get(i)));
    }
  }

  private static Random shuffleRandom;

  public static void shuffle(List<?> list) {
    Random rnd = shuffleRandom;
    if (rnd == null) {
      shuffleRandom = rnd = new Random();
    }
    shuffle(list, rnd);
  }

  /** Walks from the last position to the second, swapping in an element drawn at or before it. */
  public static void shuffle(List<?> list, Random rnd) {
    for (int i = list.size(); i > 1; i--) {
      swap(list, i - 1, rnd.nextInt(i));
    }
  }

  @SuppressWarnings({"rawtypes", "unchecked"})
  public static void swap(List<?> list, int i, int j) {
    final List l = list;
    l.set(i, l.set(j, l.get(i)));
  }

  public static <T> void fill(List<? super T> list, T obj) {
    for (int i = 0, size = list.size(); i < size; i++) {
      list.set(i, obj);
    }
  }

  public static <T> void copy(List<? super T> dest, List<? extends T> src) {
    int srcSize = src.size();
    if (srcSize > dest.size()) {
      throw new IndexOutOfBoundsException("Source does not fit in dest");
    }
    for (int i = 0; i < srcSize; i++) {
      dest.set(i, src.get(i));
    }
  }

  public static <T extends Object & Comparable<? super T>> T min(Collection<? extends T> coll) {
    Iterator<? extends T> i = coll.iterator();
    T candidate = i.next();
    while (i.hasNext()) {
      T next = i.next();
      if (next.compareTo(candidate) < 0) {
        candidate = next;
      }
    }
    return candidate;
  }

  @SuppressWarnings({"unchecked", "rawtypes"})
  public static <T> T min(Collection<? extends T> coll, Comparator<? super T> comp) {
    if (comp == null) {
      return (T) min((Collection) coll);
    }
    Iterator<? extends T> i = coll.iterator();
    T candidate = i.next();
    while (i.hasNext()) {
      T next = i.next();
      if (comp.compare(next, candidate) < 0) {
        candidate = next;
      }
    }
    return candidate;
  }

  public static <T extends Object & Comparable<? super T>> T max(Collection<? extends T> coll) {
    Iterator<? extends T> i = coll.iterator();
    T candidate = i.next();
    while (i.hasNext()) {
      T next = i.next();
      if (next.compareTo(candidate) > 0) {
        candidate = next;
      }
    }
    return candidate;
  }

  @SuppressWarnings({"unchecked", "rawtypes"})
  public static <T> T max(Collection<? extends T> coll, Comparator<? super T> comp) {
    if (comp == null) {
      return (T) max((Collection) coll);
    }
    Iterator<? extends T> i = coll.iterator();
    T candidate = i.next();
    while (i.hasNext()) {
      T next = i.next();
      if (comp.compare(next, candidate) > 0) {
        candidate = next;
      }
    }
    return candidate;
  }

  public static int frequency(Collection<?> c, Object o) {
    int result = 0;
    for (Object e : c) {
      if (Objects.equals(o, e)) {
        result++;
      }
    }
    return result;
  }

  @SafeVarargs
  public static <T> boolean addAll(Collection<? super T> c, T... elements) {
    boolean result = false;
    for (T element : elements) {
      result |= c.add(element);
    }
    return result;
  }

  public static <T> ArrayList<T> list(Enumeration<T> e) {
    ArrayList<T> l = new ArrayList<>();
    while (e.hasMoreElements()) {
      l.add(e.nextElement());
    }
    return l;
  }

  public static <T> Enumeration<T> enumeration(final Collection<T> c) {
    return new Enumeration<T>() {
      private final Iterator<T> i = c.iterator();

      @Override
      public boolean hasMoreElements() {
        return i.hasNext();
      }

      @Override
      public T nextElement() {
        return i.next();
      }
    };
  }

  @SuppressWarnings("unchecked")
  public static <T> Comparator<T> reverseOrder() {
    return (Comparator<T>) REVERSE_ORDER;
  }

  public static <T> Comparator<T> reverseOrder(Comparator<T> cmp) {
    if (cmp == null) {
      return reverseOrder();
    }
    return cmp.reversed();
  }

  @SuppressWarnings({"unchecked", "rawtypes"})
  private static final Comparator<Object> REVERSE_ORDER = new Comparator<Object>() {
    @Override
    public int compare(Object c1, Object c2) {
      return ((Comparable) c2).compareTo(c1);
    }
  };

  @SuppressWarnings("unchecked")
  public static final <T> List<T> emptyList() {
    return (List<T>) EMPTY_LIST;
  }

  @SuppressWarnings("unchecked")
  public static final <T> Set<T> emptySet() {
    return (Set<T>) EMPTY_SET;
  }

  @SuppressWarnings("unchecked")
  public static final <K, V> Map<K, V> emptyMap() {
    return (Map<K, V>) EMPTY_MAP;
  }

  @SuppressWarnings("unchecked")
  public static <T> Iterator<T> emptyIterator() {
    return (Iterator<T>) EMPTY_LIST.iterator();
  }

  public static <T> Set<T> singleton(T o) {
    return new UnmodifiableSet<>(new SingletonList<>(o));
  }

  public static <T> List<T> singletonList(T o) {
    return new SingletonList<>(o);
  }

  public static <K, V> Map<K, V> singletonMap(K key, V value) {
    HashMap<K, V> m = new HashMap<>(1);
    m.put(key, value);
    return new UnmodifiableMap<>(m);
  }

  public static <T> List<T> nCopies(final int n, final T o) {
    if (n < 0) {
      throw new IllegalArgumentException("List length = " + n);
    }
    return new NCopies<>(n, o);
  }

  public static <T> Collection<T> unmodifiableCollection(Collection<? extends T> c) {
    return new UnmodifiableCollection<>(c);
  }

  public static <T> Set<T> unmodifiableSet(Set<? extends T> s) {
    return new UnmodifiableSet<>(s);
  }

  public static <T> List<T> unmodifiableList(List<? extends T> list) {
    return new UnmodifiableList<>(list);
  }

  public static <K, V> Map<K, V> unmodifiableMap(Map<? extends K, ? extends V> m) {
    return new UnmodifiableMap<>(m);
  }

  public static <T> List<T> synchronizedList(List<T> list) {
    return new SynchronizedList<>(list);
  }

  private static final class EmptyList<E> extends AbstractList<E>
      implements RandomAccess, java.io.Serializable {
    @Override
    public int size() {
      return 0;
    }

    @Override
    public E get(int index) {
      throw new IndexOutOfBoundsException("Index: " + index);
    }
  }

  private static final class EmptySet<E> extends AbstractSet<E> implements java.io.Serializable {
    @Override
    public Iterator<E> iterator() {
      return new ArrayList<E>(0).iterator();
    }

    @Override
    public int size() {
      return 0;
    }
  }

  private static final class EmptyMap<K, V> extends AbstractMap<K, V>
      implements java.io.Serializable {
    @Override
    public Set<Map.Entry<K, V>> entrySet() {
      return emptySet();
    }
  }

  private static final class SingletonList<E> extends AbstractList<E>
      implements RandomAccess, java.io.Serializable {
    private final E element;

    SingletonList(E obj) {
      element = obj;
    }

    @Override
    public int size() {
      return 1;
    }

    @Override
    public E get(int index) {
      if (index != 0) {
        throw new IndexOutOfBoundsException("Index: " + index + ", Size: 1");
      }
      return element;
    }
  }

  private static final class NCopies<E> extends AbstractList<E>
      implements RandomAccess, java.io.Serializable {
    private final int n;
    private final E element;

    NCopies(int n, E e) {
      this.n = n;
      element = e;
    }

    @Override
    public int size() {
      return n;
    }

    @Override
    public E get(int index) {
      if (index < 0 || index >= n) {
        throw new IndexOutOfBoundsException("Index: " + index + ", Size: " + n);
      }
      return element;
    }
  }

  /** A read-only view: every change throws UnsupportedOperationException. */
  static class UnmodifiableCollection<E> implements Collection<E>, java.io.Serializable {
    final Collection<? extends E> c;

    UnmodifiableCollection(Collection<? extends E> c) {
      if (c == null) {
        throw new NullPointerException();
      }
      this.c = c;
    }

    @Override
    public int size() {
      return c.size();
    }

    @Override
    public boolean isEmpty() {
      return c.isEmpty();
    }

    @Override
    public boolean contains(Object o) {
      return c.contains(o);
    }

    @Override
    public Object[] toArray() {
      return c.toArray();
    }

    @Override
    public <T> T[] toArray(T[] a) {
      return c.toArray(a);
    }

    @Override
    public String toString() {
      return c.toString();
    }

    @Override
    public Iterator<E> iterator() {
      return new Iterator<E>() {
        private final Iterator<? extends E> i = c.iterator();

        @Override
        public boolean hasNext() {
          return i.hasNext();
        }

        @Override
        public E next() {
          return i.next();
        }

        @Override
        public void remove() {
          throw new UnsupportedOperationException();
        }
      };
    }

    @Override
    public boolean add(E e) {
      throw new UnsupportedOperationException();
    }

    @Override
    public boolean remove(Object o) {
      throw new UnsupportedOperationException();
    }

    @Override
    public boolean containsAll(Collection<?> coll) {
      return c.containsAll(coll);
    }

    @Override
    public boolean addAll(Collection<? extends E> coll) {
      throw new UnsupportedOperationException();
    }

    @Override
    public boolean removeAll(Collection<?> coll) {
      throw new UnsupportedOperationException();
    }

    @Override
    public boolean retainAll(Collection<?> coll) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void clear() {
      throw new UnsupportedOperationException();
    }

    @Override
    public boolean removeIf(java.util.function.Predicate<? super E> filter) {
      throw new UnsupportedOperationException();
    }
  }

  static class UnmodifiableSet<E> extends UnmodifiableCollection<E> implements Set<E> {
    UnmodifiableSet(Collection<? extends E> s) {
      super(s);
    }

    @Override
    public boolean equals(Object o) {
      return o == this || c.equals(o);
    }

    @Override
    public int hashCode() {
      return c.hashCode();
    }
  }

  static class UnmodifiableList<E> extends UnmodifiableCollection<E> implements List<E> {
    final List<? extends E> list;

    UnmodifiableList(List<? extends E> list) {
      super(list);
      this.list = list;
    }

    @Override
    public boolean equals(Object o) {
      return o == this || list.equals(o);
    }

    @Override
    public int hashCode() {
      return list.hashCode();
    }

    @Override
    public E get(int index) {
      return list.get(index);
    }

    @Override
    public E set(int index, E element) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void add(int index, E element) {
      throw new UnsupportedOperationException();
    }

    @Override
    public E remove(int index) {
      throw new UnsupportedOperationException();
    }

    @Override
    public int indexOf(Object o) {
      return list.indexOf(o);
    }

    @Override
    public int lastIndexOf(Object o) {
      return list.lastIndexOf(o);
    }

    @Override
    public boolean addAll(int index, Collection<? extends E> c) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void replaceAll(java.util.function.UnaryOperator<E> operator) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void sort(Comparator<? super E> c) {
      throw new UnsupportedOperationException();
    }

    @Override
    public ListIterator<E> listIterator() {
      return listIterator(0);
    }

    @Override
    public ListIterator<E> listIterator(final int index) {
      return new ListIterator<E>() {
        private final ListIterator<? extends E> i = list.listIterator(index);

        @Override
        public boolean hasNext() {
          return i.hasNext();
        }

        @Override
        public E next() {
          return i.next();
        }

        @Override
        public boolean hasPrevious() {
          return i.hasPrevious();
        }

        @Override
        public E previous() {
          return i.previous();
        }

        @Override
        public int nextIndex() {
          return i.nextIndex();
        }

        @Override
        public int previousIndex() {
          return i.previousIndex();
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
      };
    }

    @Override
    public List<E> subList(int fromIndex, int toIndex) {
      return new UnmodifiableList<>(list.subList(fromIndex, toIndex));
    }
  }

  private static class UnmodifiableMap<K, V> implements Map<K, V>, java.io.Serializable {
    private final Map<? extends K, ? extends V> m;

    UnmodifiableMap(Map<? extends K, ? extends V> m) {
      if (m == null) {
        throw new NullPointerException();
      }
      this.m = m;
    }

    @Override
    public int size() {
      return m.size();
    }

    @Override
    public boolean isEmpty() {
      return m.isEmpty();
    }

    @Override
    public boolean containsKey(Object key) {
      return m.containsKey(key);
    }

    @Override
    public boolean containsValue(Object val) {
      return m.containsValue(val);
    }

    @Override
    public V get(Object key) {
      return m.get(key);
    }

    @Override
    public V put(K key, V value) {
      throw new UnsupportedOperationException();
    }

    @Override
    public V remove(Object key) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void putAll(Map<? extends K, ? extends V> map) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void clear() {
      throw new UnsupportedOperationException();
    }

    @Override
    public Set<K> keySet() {
      return unmodifiableSet(m.keySet());
    }

    @Override
    @SuppressWarnings({"unchecked", "rawtypes"})
    public Set<Map.Entry<K, V>> entrySet() {
      return unmodifiableSet((Set) m.entrySet());
    }

    @Override
    public Collection<V> values() {
      return unmodifiableCollection(m.values());
    }

    @Override
    public boolean equals(Object o) {
      return o == this || m.equals(o);
    }

    @Override
    public int hashCode() {
      return m.hashCode();
    }

    @Override
    public String toString() {
      return m.toString();
    }
  }

  /** A list whose every operation holds the view's lock. */
  static class SynchronizedList<E> extends AbstractList<E> implements java.io.Serializable {
    final List<E> list;
    final Object mutex;

    SynchronizedList(List<E> list) {
      this.list = Objects.requireNonNull(list);
      this.mutex = this;
    }

    @Override
    public int size() {
      synchronized (mutex) {
        return list.size();
      }
    }

    @Override
    public E get(int index) {
      synchronized (mutex) {
        return list.get(index);
      }
    }

    @Override
    public E set(int index, E element) {
      synchronized (mutex) {
        return list.set(index, element);
      }
    }

    @Override
    public void add(int index, E element) {
      synchronized (mutex) {
        list.add(index, element);
      }
    }

    @Override
    public E remove(int index) {
      synchronized (mutex) {
        return list.remove(index);
      }
    }

    @Override
    public boolean equals(Object o) {
      synchronized (mutex) {
        return o == this || list.equals(o);
      }
    }

    @Override
    public int hashCode() {
      synchronized (mutex) {
        return list.hashCode();
      }
    }

    @Override
    public String toString() {
      synchronized (mutex) {
        return list.toString();
      }
    }
  }
}
