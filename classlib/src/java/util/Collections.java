package java.util;

import java.io.Serializable;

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

  @SuppressWarnings("unchecked")
  public static <T> Comparator<T> reverseOrder(Comparator<T> cmp) {
    if (cmp == null || cmp == Comparators.NaturalOrder.INSTANCE) {
      return (Comparator<T>) REVERSE_ORDER;
    }
    if (cmp == REVERSE_ORDER) {
      return (Comparator<T>) Comparators.NaturalOrder.INSTANCE;
    }
    if (cmp instanceof Reversed) {
      return ((Reversed<T>) cmp).cmp;
    }
    return new Reversed<T>(cmp);
  }

  private static final Comparator<Object> REVERSE_ORDER = new ReverseNaturalOrder();

  /** Comparable's order reversed; reversed again, the natural order. */
  private static final class ReverseNaturalOrder implements Comparator<Object>, Serializable {
    private static final long serialVersionUID = 7207038068494060240L;

    @SuppressWarnings({"unchecked", "rawtypes"})
    @Override
    public int compare(Object c1, Object c2) {
      return ((Comparable) c2).compareTo(c1);
    }

    @SuppressWarnings("unchecked")
    @Override
    public Comparator<Object> reversed() {
      return (Comparator<Object>) (Comparator<?>) Comparators.NaturalOrder.INSTANCE;
    }

    private Object readResolve() {
      return REVERSE_ORDER;
    }
  }

  /** A comparator's order reversed; two are equal when they reverse equal comparators. */
  private static final class Reversed<T> implements Comparator<T>, Serializable {
    private static final long serialVersionUID = 4374092139857L;
    final Comparator<T> cmp;

    Reversed(Comparator<T> cmp) {
      this.cmp = cmp;
    }

    @Override
    public int compare(T t1, T t2) {
      return cmp.compare(t2, t1);
    }

    @Override
    public boolean equals(Object o) {
      return o == this || (o instanceof Reversed && cmp.equals(((Reversed<?>) o).cmp));
    }

    @Override
    public int hashCode() {
      return cmp.hashCode() ^ Integer.MIN_VALUE;
    }

    @Override
    public Comparator<T> reversed() {
      return cmp;
    }
  }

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

    /** The wrapped collection's spliterator: it cannot change the collection. */
    @Override
    @SuppressWarnings("unchecked")
    public Spliterator<E> spliterator() {
      return (Spliterator<E>) c.spliterator();
    }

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
      return new UnmodifiableEntrySet<K, V>((Set) m.entrySet());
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

    /** The wrapped list's own, not synchronized: the caller holds the lock. */
    @Override
    public Spliterator<E> spliterator() {
      return list.spliterator();
    }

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

  /** The entry set of a read-only map: its entries refuse setValue too. */
  static final class UnmodifiableEntrySet<K, V> extends UnmodifiableSet<Map.Entry<K, V>> {
    /** Over this set's iterator, whose entries refuse setValue, with the wrapped set's
     * characteristics and comparator. */
    @Override
    @SuppressWarnings("unchecked")
    public Spliterator<Map.Entry<K, V>> spliterator() {
      Spliterator<Map.Entry<K, V>> backing = (Spliterator<Map.Entry<K, V>>) c.spliterator();
      int characteristics = backing.characteristics();
      Comparator<? super Map.Entry<K, V>> order =
          (characteristics & Spliterator.SORTED) != 0 ? backing.getComparator() : null;
      return Spliterators.exact(this, characteristics, order);
    }

    UnmodifiableEntrySet(Set<Map.Entry<K, V>> s) {
      super(s);
    }

    @Override
    public Iterator<Map.Entry<K, V>> iterator() {
      final Iterator<? extends Map.Entry<K, V>> i = c.iterator();
      return new Iterator<Map.Entry<K, V>>() {
        @Override
        public boolean hasNext() {
          return i.hasNext();
        }

        @Override
        public Map.Entry<K, V> next() {
          return readOnlyEntry(i.next());
        }

        @Override
        public void remove() {
          throw new UnsupportedOperationException();
        }
      };
    }

    @Override
    public Object[] toArray() {
      Object[] a = c.toArray();
      for (int i = 0; i < a.length; i++) {
        a[i] = readOnlyEntry((Map.Entry<?, ?>) a[i]);
      }
      return a;
    }

    @Override
    @SuppressWarnings("unchecked")
    public <T> T[] toArray(T[] a) {
      Object[] entries = toArray();
      T[] out = a.length >= entries.length ? a
          : (T[]) java.lang.reflect.Array.newInstance(a.getClass().getComponentType(),
              entries.length);
      System.arraycopy(entries, 0, out, 0, entries.length);
      if (out.length > entries.length) {
        out[entries.length] = null;
      }
      return out;
    }
  }

  /** A view of an entry whose setValue throws UnsupportedOperationException. */
  static <K, V> Map.Entry<K, V> readOnlyEntry(final Map.Entry<K, V> e) {
    if (e == null) {
      return null;
    }
    return new Map.Entry<K, V>() {
      @Override
      public K getKey() {
        return e.getKey();
      }

      @Override
      public V getValue() {
        return e.getValue();
      }

      @Override
      public V setValue(V value) {
        throw new UnsupportedOperationException();
      }

      @Override
      public boolean equals(Object o) {
        return o == this || e.equals(o);
      }

      @Override
      public int hashCode() {
        return e.hashCode();
      }

      @Override
      public String toString() {
        return e.toString();
      }
    };
  }

  // ---- List algorithms

  public static void rotate(List<?> list, int distance) {
    int size = list.size();
    if (size == 0) {
      return;
    }
    distance %= size;
    if (distance < 0) {
      distance += size;
    }
    if (distance == 0) {
      return;
    }
    // Rotating is reversing both parts and then the whole.
    reverse(list.subList(0, size - distance));
    reverse(list.subList(size - distance, size));
    reverse(list);
  }

  public static <T> boolean replaceAll(List<T> list, T oldVal, T newVal) {
    boolean replaced = false;
    for (ListIterator<T> it = list.listIterator(); it.hasNext(); ) {
      if (Objects.equals(oldVal, it.next())) {
        it.set(newVal);
        replaced = true;
      }
    }
    return replaced;
  }

  public static int indexOfSubList(List<?> source, List<?> target) {
    int n = source.size() - target.size();
    for (int i = 0; i <= n; i++) {
      if (source.subList(i, i + target.size()).equals(target)) {
        return i;
      }
    }
    return -1;
  }

  public static int lastIndexOfSubList(List<?> source, List<?> target) {
    for (int i = source.size() - target.size(); i >= 0; i--) {
      if (source.subList(i, i + target.size()).equals(target)) {
        return i;
      }
    }
    return -1;
  }

  public static boolean disjoint(Collection<?> c1, Collection<?> c2) {
    // Walks one collection and looks up in the other, a set where there is one.
    Collection<?> probe = c2 instanceof Set || !(c1 instanceof Set) ? c2 : c1;
    Collection<?> scan = probe == c2 ? c1 : c2;
    for (Object e : scan) {
      if (probe.contains(e)) {
        return false;
      }
    }
    return true;
  }

  // ---- Adapters

  public static <E> Set<E> newSetFromMap(final Map<E, Boolean> map) {
    if (!map.isEmpty()) {
      throw new IllegalArgumentException("Map is non-empty");
    }
    return new SetFromMap<E>(map);
  }

  /** A set over the keys of a map, each mapped to TRUE. */
  private static final class SetFromMap<E> extends AbstractSet<E> implements java.io.Serializable {
    private final Map<E, Boolean> m;
    private final Set<E> keys;

    SetFromMap(Map<E, Boolean> m) {
      this.m = m;
      this.keys = m.keySet();
    }

    @Override
    public Iterator<E> iterator() {
      return keys.iterator();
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
    public boolean contains(Object o) {
      return m.containsKey(o);
    }

    @Override
    public boolean add(E e) {
      return m.put(e, Boolean.TRUE) == null;
    }

    @Override
    public boolean remove(Object o) {
      return m.remove(o) != null;
    }

    @Override
    public void clear() {
      m.clear();
    }

    @Override
    public String toString() {
      return keys.toString();
    }

    @Override
    public boolean equals(Object o) {
      return o == this || keys.equals(o);
    }

    @Override
    public int hashCode() {
      return keys.hashCode();
    }
  }

  public static <T> Queue<T> asLifoQueue(Deque<T> deque) {
    return new LifoQueue<T>(deque);
  }

  /** A queue view of a deque that adds and takes at its head. */
  private static final class LifoQueue<E> extends AbstractQueue<E>
      implements Queue<E>, java.io.Serializable {
    private final Deque<E> q;

    LifoQueue(Deque<E> q) {
      this.q = q;
    }

    @Override
    public boolean add(E e) {
      q.addFirst(e);
      return true;
    }

    @Override
    public boolean offer(E e) {
      return q.offerFirst(e);
    }

    @Override
    public E poll() {
      return q.pollFirst();
    }

    @Override
    public E remove() {
      return q.removeFirst();
    }

    @Override
    public E peek() {
      return q.peekFirst();
    }

    @Override
    public E element() {
      return q.getFirst();
    }

    @Override
    public void clear() {
      q.clear();
    }

    @Override
    public int size() {
      return q.size();
    }

    @Override
    public boolean isEmpty() {
      return q.isEmpty();
    }

    @Override
    public boolean contains(Object o) {
      return q.contains(o);
    }

    @Override
    public boolean remove(Object o) {
      return q.remove(o);
    }

    @Override
    public Iterator<E> iterator() {
      return q.iterator();
    }

    @Override
    public Object[] toArray() {
      return q.toArray();
    }

    @Override
    public <T> T[] toArray(T[] a) {
      return q.toArray(a);
    }

    @Override
    public String toString() {
      return q.toString();
    }

    @Override
    public boolean containsAll(Collection<?> c) {
      return q.containsAll(c);
    }

    @Override
    public boolean removeAll(Collection<?> c) {
      return q.removeAll(c);
    }

    @Override
    public boolean retainAll(Collection<?> c) {
      return q.retainAll(c);
    }
  }

  @SuppressWarnings("unchecked")
  public static <T> ListIterator<T> emptyListIterator() {
    return (ListIterator<T>) EMPTY_LIST.listIterator();
  }

  public static <T> Enumeration<T> emptyEnumeration() {
    return enumeration(Collections.<T>emptyList());
  }

  // ---- Sorted and navigable views

  public static <T> SortedSet<T> unmodifiableSortedSet(SortedSet<T> s) {
    return new UnmodifiableSortedSet<T>(s);
  }

  public static <T> NavigableSet<T> unmodifiableNavigableSet(NavigableSet<T> s) {
    return new UnmodifiableNavigableSet<T>(s);
  }

  public static <K, V> SortedMap<K, V> unmodifiableSortedMap(SortedMap<K, ? extends V> m) {
    return new UnmodifiableSortedMap<K, V>(m);
  }

  public static <K, V> NavigableMap<K, V> unmodifiableNavigableMap(
      NavigableMap<K, ? extends V> m) {
    return new UnmodifiableNavigableMap<K, V>(m);
  }

  public static <E> SortedSet<E> emptySortedSet() {
    return unmodifiableNavigableSet(new TreeSet<E>());
  }

  public static <E> NavigableSet<E> emptyNavigableSet() {
    return unmodifiableNavigableSet(new TreeSet<E>());
  }

  public static final <K, V> SortedMap<K, V> emptySortedMap() {
    return unmodifiableNavigableMap(new TreeMap<K, V>());
  }

  public static final <K, V> NavigableMap<K, V> emptyNavigableMap() {
    return unmodifiableNavigableMap(new TreeMap<K, V>());
  }

  static class UnmodifiableSortedSet<E> extends UnmodifiableSet<E> implements SortedSet<E> {
    private final SortedSet<E> ss;

    UnmodifiableSortedSet(SortedSet<E> s) {
      super(s);
      ss = s;
    }

    @Override
    public Comparator<? super E> comparator() {
      return ss.comparator();
    }

    @Override
    public SortedSet<E> subSet(E fromElement, E toElement) {
      return new UnmodifiableSortedSet<E>(ss.subSet(fromElement, toElement));
    }

    @Override
    public SortedSet<E> headSet(E toElement) {
      return new UnmodifiableSortedSet<E>(ss.headSet(toElement));
    }

    @Override
    public SortedSet<E> tailSet(E fromElement) {
      return new UnmodifiableSortedSet<E>(ss.tailSet(fromElement));
    }

    @Override
    public E first() {
      return ss.first();
    }

    @Override
    public E last() {
      return ss.last();
    }
  }

  static class UnmodifiableNavigableSet<E> extends UnmodifiableSortedSet<E>
      implements NavigableSet<E> {
    private final NavigableSet<E> ns;

    UnmodifiableNavigableSet(NavigableSet<E> s) {
      super(s);
      ns = s;
    }

    @Override
    public E lower(E e) {
      return ns.lower(e);
    }

    @Override
    public E floor(E e) {
      return ns.floor(e);
    }

    @Override
    public E ceiling(E e) {
      return ns.ceiling(e);
    }

    @Override
    public E higher(E e) {
      return ns.higher(e);
    }

    @Override
    public E pollFirst() {
      throw new UnsupportedOperationException();
    }

    @Override
    public E pollLast() {
      throw new UnsupportedOperationException();
    }

    @Override
    public NavigableSet<E> descendingSet() {
      return new UnmodifiableNavigableSet<E>(ns.descendingSet());
    }

    @Override
    public Iterator<E> descendingIterator() {
      return descendingSet().iterator();
    }

    @Override
    public NavigableSet<E> subSet(
        E fromElement, boolean fromInclusive, E toElement, boolean toInclusive) {
      return new UnmodifiableNavigableSet<E>(
          ns.subSet(fromElement, fromInclusive, toElement, toInclusive));
    }

    @Override
    public NavigableSet<E> headSet(E toElement, boolean inclusive) {
      return new UnmodifiableNavigableSet<E>(ns.headSet(toElement, inclusive));
    }

    @Override
    public NavigableSet<E> tailSet(E fromElement, boolean inclusive) {
      return new UnmodifiableNavigableSet<E>(ns.tailSet(fromElement, inclusive));
    }
  }

  static class UnmodifiableSortedMap<K, V> extends UnmodifiableMap<K, V>
      implements SortedMap<K, V> {
    private final SortedMap<K, ? extends V> sm;

    UnmodifiableSortedMap(SortedMap<K, ? extends V> m) {
      super(m);
      sm = m;
    }

    @Override
    public Comparator<? super K> comparator() {
      return sm.comparator();
    }

    @Override
    public SortedMap<K, V> subMap(K fromKey, K toKey) {
      return new UnmodifiableSortedMap<K, V>(sm.subMap(fromKey, toKey));
    }

    @Override
    public SortedMap<K, V> headMap(K toKey) {
      return new UnmodifiableSortedMap<K, V>(sm.headMap(toKey));
    }

    @Override
    public SortedMap<K, V> tailMap(K fromKey) {
      return new UnmodifiableSortedMap<K, V>(sm.tailMap(fromKey));
    }

    @Override
    public K firstKey() {
      return sm.firstKey();
    }

    @Override
    public K lastKey() {
      return sm.lastKey();
    }
  }

  static class UnmodifiableNavigableMap<K, V> extends UnmodifiableSortedMap<K, V>
      implements NavigableMap<K, V> {
    private final NavigableMap<K, ? extends V> nm;

    UnmodifiableNavigableMap(NavigableMap<K, ? extends V> m) {
      super(m);
      nm = m;
    }

    @SuppressWarnings("unchecked")
    private static <K, V> Map.Entry<K, V> entry(Map.Entry<K, ? extends V> e) {
      return readOnlyEntry((Map.Entry<K, V>) e);
    }

    @Override
    public Map.Entry<K, V> lowerEntry(K key) {
      return entry(nm.lowerEntry(key));
    }

    @Override
    public K lowerKey(K key) {
      return nm.lowerKey(key);
    }

    @Override
    public Map.Entry<K, V> floorEntry(K key) {
      return entry(nm.floorEntry(key));
    }

    @Override
    public K floorKey(K key) {
      return nm.floorKey(key);
    }

    @Override
    public Map.Entry<K, V> ceilingEntry(K key) {
      return entry(nm.ceilingEntry(key));
    }

    @Override
    public K ceilingKey(K key) {
      return nm.ceilingKey(key);
    }

    @Override
    public Map.Entry<K, V> higherEntry(K key) {
      return entry(nm.higherEntry(key));
    }

    @Override
    public K higherKey(K key) {
      return nm.higherKey(key);
    }

    @Override
    public Map.Entry<K, V> firstEntry() {
      return entry(nm.firstEntry());
    }

    @Override
    public Map.Entry<K, V> lastEntry() {
      return entry(nm.lastEntry());
    }

    @Override
    public Map.Entry<K, V> pollFirstEntry() {
      throw new UnsupportedOperationException();
    }

    @Override
    public Map.Entry<K, V> pollLastEntry() {
      throw new UnsupportedOperationException();
    }

    @Override
    public NavigableMap<K, V> descendingMap() {
      return new UnmodifiableNavigableMap<K, V>(nm.descendingMap());
    }

    @Override
    public NavigableSet<K> navigableKeySet() {
      return new UnmodifiableNavigableSet<K>(nm.navigableKeySet());
    }

    @Override
    public NavigableSet<K> descendingKeySet() {
      return new UnmodifiableNavigableSet<K>(nm.descendingKeySet());
    }

    @Override
    public NavigableMap<K, V> subMap(
        K fromKey, boolean fromInclusive, K toKey, boolean toInclusive) {
      return new UnmodifiableNavigableMap<K, V>(
          nm.subMap(fromKey, fromInclusive, toKey, toInclusive));
    }

    @Override
    public NavigableMap<K, V> headMap(K toKey, boolean inclusive) {
      return new UnmodifiableNavigableMap<K, V>(nm.headMap(toKey, inclusive));
    }

    @Override
    public NavigableMap<K, V> tailMap(K fromKey, boolean inclusive) {
      return new UnmodifiableNavigableMap<K, V>(nm.tailMap(fromKey, inclusive));
    }
  }

  // ---- Synchronized views

  public static <T> Collection<T> synchronizedCollection(Collection<T> c) {
    return new SynchronizedCollection<T>(c);
  }

  public static <T> Set<T> synchronizedSet(Set<T> s) {
    return new SynchronizedSet<T>(s);
  }

  public static <K, V> Map<K, V> synchronizedMap(Map<K, V> m) {
    return new SynchronizedMap<K, V>(m);
  }

  /** A collection whose every operation holds the view's lock; iterate it holding the lock. */
  static class SynchronizedCollection<E> implements Collection<E>, java.io.Serializable {
    final Collection<E> c;
    final Object mutex;

    /** The wrapped collection's own, not synchronized: the caller holds the lock. */
    @Override
    public Spliterator<E> spliterator() {
      return c.spliterator();
    }

    SynchronizedCollection(Collection<E> c) {
      this.c = Objects.requireNonNull(c);
      this.mutex = this;
    }

    /** A view locking on mutex, or on itself when mutex is null. */
    SynchronizedCollection(Collection<E> c, Object mutex) {
      this.c = Objects.requireNonNull(c);
      this.mutex = mutex == null ? this : mutex;
    }

    @Override
    public int size() {
      synchronized (mutex) {
        return c.size();
      }
    }

    @Override
    public boolean isEmpty() {
      synchronized (mutex) {
        return c.isEmpty();
      }
    }

    @Override
    public boolean contains(Object o) {
      synchronized (mutex) {
        return c.contains(o);
      }
    }

    @Override
    public Object[] toArray() {
      synchronized (mutex) {
        return c.toArray();
      }
    }

    @Override
    public <T> T[] toArray(T[] a) {
      synchronized (mutex) {
        return c.toArray(a);
      }
    }

    @Override
    public Iterator<E> iterator() {
      return c.iterator();
    }

    @Override
    public boolean add(E e) {
      synchronized (mutex) {
        return c.add(e);
      }
    }

    @Override
    public boolean remove(Object o) {
      synchronized (mutex) {
        return c.remove(o);
      }
    }

    @Override
    public boolean containsAll(Collection<?> coll) {
      synchronized (mutex) {
        return c.containsAll(coll);
      }
    }

    @Override
    public boolean addAll(Collection<? extends E> coll) {
      synchronized (mutex) {
        return c.addAll(coll);
      }
    }

    @Override
    public boolean removeAll(Collection<?> coll) {
      synchronized (mutex) {
        return c.removeAll(coll);
      }
    }

    @Override
    public boolean retainAll(Collection<?> coll) {
      synchronized (mutex) {
        return c.retainAll(coll);
      }
    }

    @Override
    public boolean removeIf(java.util.function.Predicate<? super E> filter) {
      synchronized (mutex) {
        return c.removeIf(filter);
      }
    }

    @Override
    public void clear() {
      synchronized (mutex) {
        c.clear();
      }
    }

    @Override
    public String toString() {
      synchronized (mutex) {
        return c.toString();
      }
    }
  }

  static class SynchronizedSet<E> extends SynchronizedCollection<E> implements Set<E> {
    SynchronizedSet(Set<E> s) {
      super(s);
    }

    SynchronizedSet(Set<E> s, Object mutex) {
      super(s, mutex);
    }

    @Override
    public boolean equals(Object o) {
      if (this == o) {
        return true;
      }
      synchronized (mutex) {
        return c.equals(o);
      }
    }

    @Override
    public int hashCode() {
      synchronized (mutex) {
        return c.hashCode();
      }
    }
  }

  /** A map whose every operation, and its views', holds the view's lock. */
  private static class SynchronizedMap<K, V> implements Map<K, V>, java.io.Serializable {
    private final Map<K, V> m;
    final Object mutex;
    private transient Set<K> keySet;
    private transient Set<Map.Entry<K, V>> entrySet;
    private transient Collection<V> values;

    SynchronizedMap(Map<K, V> m) {
      this.m = Objects.requireNonNull(m);
      this.mutex = this;
    }

    /** A view locking on mutex, or on itself when mutex is null. */
    SynchronizedMap(Map<K, V> m, Object mutex) {
      this.m = Objects.requireNonNull(m);
      this.mutex = mutex == null ? this : mutex;
    }

    @Override
    public int size() {
      synchronized (mutex) {
        return m.size();
      }
    }

    @Override
    public boolean isEmpty() {
      synchronized (mutex) {
        return m.isEmpty();
      }
    }

    @Override
    public boolean containsKey(Object key) {
      synchronized (mutex) {
        return m.containsKey(key);
      }
    }

    @Override
    public boolean containsValue(Object value) {
      synchronized (mutex) {
        return m.containsValue(value);
      }
    }

    @Override
    public V get(Object key) {
      synchronized (mutex) {
        return m.get(key);
      }
    }

    @Override
    public V put(K key, V value) {
      synchronized (mutex) {
        return m.put(key, value);
      }
    }

    @Override
    public V remove(Object key) {
      synchronized (mutex) {
        return m.remove(key);
      }
    }

    @Override
    public void putAll(Map<? extends K, ? extends V> map) {
      synchronized (mutex) {
        m.putAll(map);
      }
    }

    @Override
    public void clear() {
      synchronized (mutex) {
        m.clear();
      }
    }

    @Override
    public Set<K> keySet() {
      synchronized (mutex) {
        if (keySet == null) {
          keySet = new SynchronizedSet<K>(m.keySet(), mutex);
        }
        return keySet;
      }
    }

    @Override
    public Set<Map.Entry<K, V>> entrySet() {
      synchronized (mutex) {
        if (entrySet == null) {
          entrySet = new SynchronizedSet<Map.Entry<K, V>>(m.entrySet(), mutex);
        }
        return entrySet;
      }
    }

    @Override
    public Collection<V> values() {
      synchronized (mutex) {
        if (values == null) {
          values = new SynchronizedCollection<V>(m.values(), mutex);
        }
        return values;
      }
    }

    @Override
    public boolean equals(Object o) {
      if (this == o) {
        return true;
      }
      synchronized (mutex) {
        return m.equals(o);
      }
    }

    @Override
    public int hashCode() {
      synchronized (mutex) {
        return m.hashCode();
      }
    }

    @Override
    public String toString() {
      synchronized (mutex) {
        return m.toString();
      }
    }

    @Override
    public V getOrDefault(Object k, V defaultValue) {
      synchronized (mutex) {
        return m.getOrDefault(k, defaultValue);
      }
    }

    @Override
    public V putIfAbsent(K key, V value) {
      synchronized (mutex) {
        return m.putIfAbsent(key, value);
      }
    }

    @Override
    public boolean remove(Object key, Object value) {
      synchronized (mutex) {
        return m.remove(key, value);
      }
    }

    @Override
    public boolean replace(K key, V oldValue, V newValue) {
      synchronized (mutex) {
        return m.replace(key, oldValue, newValue);
      }
    }

    @Override
    public V replace(K key, V value) {
      synchronized (mutex) {
        return m.replace(key, value);
      }
    }
  }

  // ---- Checked views

  public static <E> Collection<E> checkedCollection(Collection<E> c, Class<E> type) {
    return new CheckedCollection<E>(c, type);
  }

  public static <E> Queue<E> checkedQueue(Queue<E> queue, Class<E> type) {
    return new CheckedQueue<E>(queue, type);
  }

  public static <E> Set<E> checkedSet(Set<E> s, Class<E> type) {
    return new CheckedSet<E>(s, type);
  }

  public static <E> SortedSet<E> checkedSortedSet(SortedSet<E> s, Class<E> type) {
    return new CheckedSortedSet<E>(s, type);
  }

  public static <E> NavigableSet<E> checkedNavigableSet(NavigableSet<E> s, Class<E> type) {
    return new CheckedNavigableSet<E>(s, type);
  }

  public static <E> List<E> checkedList(List<E> list, Class<E> type) {
    return new CheckedList<E>(list, type);
  }

  public static <K, V> Map<K, V> checkedMap(Map<K, V> m, Class<K> keyType, Class<V> valueType) {
    return new CheckedMap<K, V>(m, keyType, valueType);
  }

  public static <K, V> SortedMap<K, V> checkedSortedMap(
      SortedMap<K, V> m, Class<K> keyType, Class<V> valueType) {
    return new CheckedSortedMap<K, V>(m, keyType, valueType);
  }

  public static <K, V> NavigableMap<K, V> checkedNavigableMap(
      NavigableMap<K, V> m, Class<K> keyType, Class<V> valueType) {
    return new CheckedNavigableMap<K, V>(m, keyType, valueType);
  }

  /** Refuses an element (null passes) that is not of the type, with java's text. */
  static <E> E checkElement(Object o, Class<E> type) {
    if (o != null && !type.isInstance(o)) {
      throw new ClassCastException("Attempt to insert " + o.getClass()
          + " element into collection with element type " + type);
    }
    @SuppressWarnings("unchecked")
    E e = (E) o;
    return e;
  }

  /** A collection view that refuses elements of other types on every insertion. */
  static class CheckedCollection<E> implements Collection<E>, java.io.Serializable {
    final Collection<E> c;
    final Class<E> type;

    /** The wrapped collection's spliterator: traversal adds nothing to check. */
    @Override
    public Spliterator<E> spliterator() {
      return c.spliterator();
    }

    CheckedCollection(Collection<E> c, Class<E> type) {
      this.c = Objects.requireNonNull(c, "c");
      this.type = Objects.requireNonNull(type, "type");
    }

    /** Every element checked before any is added: a refused one adds none. */
    @SuppressWarnings("unchecked")
    Collection<E> checkedCopy(Collection<? extends E> coll) {
      Object[] a = coll.toArray();
      for (Object o : a) {
        checkElement(o, type);
      }
      return (Collection<E>) Arrays.asList(a);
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
    public boolean remove(Object o) {
      return c.remove(o);
    }

    @Override
    public void clear() {
      c.clear();
    }

    @Override
    public boolean containsAll(Collection<?> coll) {
      return c.containsAll(coll);
    }

    @Override
    public boolean removeAll(Collection<?> coll) {
      return c.removeAll(coll);
    }

    @Override
    public boolean retainAll(Collection<?> coll) {
      return c.retainAll(coll);
    }

    @Override
    public boolean removeIf(java.util.function.Predicate<? super E> filter) {
      return c.removeIf(filter);
    }

    @Override
    public Iterator<E> iterator() {
      final Iterator<E> it = c.iterator();
      return new Iterator<E>() {
        @Override
        public boolean hasNext() {
          return it.hasNext();
        }

        @Override
        public E next() {
          return it.next();
        }

        @Override
        public void remove() {
          it.remove();
        }
      };
    }

    @Override
    public boolean add(E e) {
      return c.add(checkElement(e, type));
    }

    @Override
    public boolean addAll(Collection<? extends E> coll) {
      return c.addAll(checkedCopy(coll));
    }
  }

  static class CheckedQueue<E> extends CheckedCollection<E> implements Queue<E> {
    private final Queue<E> queue;

    CheckedQueue(Queue<E> queue, Class<E> type) {
      super(queue, type);
      this.queue = queue;
    }

    @Override
    public E element() {
      return queue.element();
    }

    @Override
    public boolean equals(Object o) {
      return o == this || c.equals(o);
    }

    @Override
    public int hashCode() {
      return c.hashCode();
    }

    @Override
    public E peek() {
      return queue.peek();
    }

    @Override
    public E poll() {
      return queue.poll();
    }

    @Override
    public E remove() {
      return queue.remove();
    }

    @Override
    public boolean offer(E e) {
      return queue.offer(checkElement(e, type));
    }
  }

  static class CheckedSet<E> extends CheckedCollection<E> implements Set<E> {
    CheckedSet(Set<E> s, Class<E> type) {
      super(s, type);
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

  static class CheckedSortedSet<E> extends CheckedSet<E> implements SortedSet<E> {
    private final SortedSet<E> ss;

    CheckedSortedSet(SortedSet<E> s, Class<E> type) {
      super(s, type);
      ss = s;
    }

    @Override
    public Comparator<? super E> comparator() {
      return ss.comparator();
    }

    @Override
    public E first() {
      return ss.first();
    }

    @Override
    public E last() {
      return ss.last();
    }

    @Override
    public SortedSet<E> subSet(E fromElement, E toElement) {
      return checkedSortedSet(ss.subSet(fromElement, toElement), type);
    }

    @Override
    public SortedSet<E> headSet(E toElement) {
      return checkedSortedSet(ss.headSet(toElement), type);
    }

    @Override
    public SortedSet<E> tailSet(E fromElement) {
      return checkedSortedSet(ss.tailSet(fromElement), type);
    }
  }

  static final class CheckedNavigableSet<E> extends CheckedSortedSet<E>
      implements NavigableSet<E> {
    private final NavigableSet<E> ns;

    CheckedNavigableSet(NavigableSet<E> s, Class<E> type) {
      super(s, type);
      ns = s;
    }

    @Override
    public E lower(E e) {
      return ns.lower(e);
    }

    @Override
    public E floor(E e) {
      return ns.floor(e);
    }

    @Override
    public E ceiling(E e) {
      return ns.ceiling(e);
    }

    @Override
    public E higher(E e) {
      return ns.higher(e);
    }

    @Override
    public E pollFirst() {
      return ns.pollFirst();
    }

    @Override
    public E pollLast() {
      return ns.pollLast();
    }

    @Override
    public NavigableSet<E> descendingSet() {
      return checkedNavigableSet(ns.descendingSet(), type);
    }

    @Override
    public Iterator<E> descendingIterator() {
      return checkedNavigableSet(ns.descendingSet(), type).iterator();
    }

    @Override
    public NavigableSet<E> subSet(
        E fromElement, boolean fromInclusive, E toElement, boolean toInclusive) {
      return checkedNavigableSet(
          ns.subSet(fromElement, fromInclusive, toElement, toInclusive), type);
    }

    @Override
    public NavigableSet<E> headSet(E toElement, boolean inclusive) {
      return checkedNavigableSet(ns.headSet(toElement, inclusive), type);
    }

    @Override
    public NavigableSet<E> tailSet(E fromElement, boolean inclusive) {
      return checkedNavigableSet(ns.tailSet(fromElement, inclusive), type);
    }
  }

  static class CheckedList<E> extends CheckedCollection<E> implements List<E> {
    final List<E> list;

    CheckedList(List<E> list, Class<E> type) {
      super(list, type);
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
    public E remove(int index) {
      return list.remove(index);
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
    public E set(int index, E element) {
      return list.set(index, checkElement(element, type));
    }

    @Override
    public void add(int index, E element) {
      list.add(index, checkElement(element, type));
    }

    @Override
    public boolean addAll(int index, Collection<? extends E> coll) {
      return list.addAll(index, checkedCopy(coll));
    }

    @Override
    public ListIterator<E> listIterator() {
      return listIterator(0);
    }

    @Override
    public ListIterator<E> listIterator(final int index) {
      final ListIterator<E> i = list.listIterator(index);
      return new ListIterator<E>() {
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
          i.remove();
        }

        @Override
        public void set(E e) {
          i.set(checkElement(e, type));
        }

        @Override
        public void add(E e) {
          i.add(checkElement(e, type));
        }
      };
    }

    @Override
    public List<E> subList(int fromIndex, int toIndex) {
      return new CheckedList<E>(list.subList(fromIndex, toIndex), type);
    }
  }

  /** A map view that refuses keys and values of other types on every insertion. */
  private static class CheckedMap<K, V> implements Map<K, V>, java.io.Serializable {
    private final Map<K, V> m;
    final Class<K> keyType;
    final Class<V> valueType;

    CheckedMap(Map<K, V> m, Class<K> keyType, Class<V> valueType) {
      this.m = Objects.requireNonNull(m);
      this.keyType = Objects.requireNonNull(keyType);
      this.valueType = Objects.requireNonNull(valueType);
    }

    private void checkKey(Object key) {
      if (key != null && !keyType.isInstance(key)) {
        throw new ClassCastException("Attempt to insert " + key.getClass()
            + " key into map with key type " + keyType);
      }
    }

    private V checkValue(Object value) {
      if (value != null && !valueType.isInstance(value)) {
        throw new ClassCastException("Attempt to insert " + value.getClass()
            + " value into map with value type " + valueType);
      }
      @SuppressWarnings("unchecked")
      V v = (V) value;
      return v;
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
    public boolean containsValue(Object v) {
      return m.containsValue(v);
    }

    @Override
    public V get(Object key) {
      return m.get(key);
    }

    @Override
    public V remove(Object key) {
      return m.remove(key);
    }

    @Override
    public void clear() {
      m.clear();
    }

    @Override
    public Set<K> keySet() {
      return m.keySet();
    }

    @Override
    public Collection<V> values() {
      return m.values();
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

    @Override
    public V put(K key, V value) {
      checkKey(key);
      checkValue(value);
      return m.put(key, value);
    }

    @Override
    public void putAll(Map<? extends K, ? extends V> t) {
      // Every pair checked before any is added.
      List<Map.Entry<? extends K, ? extends V>> entries = new ArrayList<>(t.entrySet());
      for (Map.Entry<? extends K, ? extends V> e : entries) {
        checkKey(e.getKey());
        checkValue(e.getValue());
      }
      for (Map.Entry<? extends K, ? extends V> e : entries) {
        m.put(e.getKey(), e.getValue());
      }
    }

    @Override
    public Set<Map.Entry<K, V>> entrySet() {
      final Set<Map.Entry<K, V>> es = m.entrySet();
      return new AbstractSet<Map.Entry<K, V>>() {
        @Override
        public Iterator<Map.Entry<K, V>> iterator() {
          final Iterator<Map.Entry<K, V>> it = es.iterator();
          return new Iterator<Map.Entry<K, V>>() {
            @Override
            public boolean hasNext() {
              return it.hasNext();
            }

            @Override
            public Map.Entry<K, V> next() {
              return checkedEntry(it.next());
            }

            @Override
            public void remove() {
              it.remove();
            }
          };
        }

        @Override
        public int size() {
          return es.size();
        }

        @Override
        public boolean contains(Object o) {
          return es.contains(o);
        }

        @Override
        public boolean remove(Object o) {
          return es.remove(o);
        }

        @Override
        public void clear() {
          es.clear();
        }
      };
    }

    /** An entry whose setValue refuses values of other types. */
    Map.Entry<K, V> checkedEntry(final Map.Entry<K, V> e) {
      if (e == null) {
        return null;
      }
      return new Map.Entry<K, V>() {
        @Override
        public K getKey() {
          return e.getKey();
        }

        @Override
        public V getValue() {
          return e.getValue();
        }

        @Override
        public V setValue(V value) {
          return e.setValue(checkValue(value));
        }

        @Override
        public boolean equals(Object o) {
          return o == this || e.equals(o);
        }

        @Override
        public int hashCode() {
          return e.hashCode();
        }

        @Override
        public String toString() {
          return e.toString();
        }
      };
    }
  }

  static class CheckedSortedMap<K, V> extends CheckedMap<K, V> implements SortedMap<K, V> {
    private final SortedMap<K, V> sm;

    CheckedSortedMap(SortedMap<K, V> m, Class<K> keyType, Class<V> valueType) {
      super(m, keyType, valueType);
      sm = m;
    }

    @Override
    public Comparator<? super K> comparator() {
      return sm.comparator();
    }

    @Override
    public K firstKey() {
      return sm.firstKey();
    }

    @Override
    public K lastKey() {
      return sm.lastKey();
    }

    @Override
    public SortedMap<K, V> subMap(K fromKey, K toKey) {
      return checkedSortedMap(sm.subMap(fromKey, toKey), keyType, valueType);
    }

    @Override
    public SortedMap<K, V> headMap(K toKey) {
      return checkedSortedMap(sm.headMap(toKey), keyType, valueType);
    }

    @Override
    public SortedMap<K, V> tailMap(K fromKey) {
      return checkedSortedMap(sm.tailMap(fromKey), keyType, valueType);
    }
  }

  static final class CheckedNavigableMap<K, V> extends CheckedSortedMap<K, V>
      implements NavigableMap<K, V> {
    private final NavigableMap<K, V> nm;

    CheckedNavigableMap(NavigableMap<K, V> m, Class<K> keyType, Class<V> valueType) {
      super(m, keyType, valueType);
      nm = m;
    }

    @Override
    public Map.Entry<K, V> lowerEntry(K key) {
      return checkedEntry(nm.lowerEntry(key));
    }

    @Override
    public K lowerKey(K key) {
      return nm.lowerKey(key);
    }

    @Override
    public Map.Entry<K, V> floorEntry(K key) {
      return checkedEntry(nm.floorEntry(key));
    }

    @Override
    public K floorKey(K key) {
      return nm.floorKey(key);
    }

    @Override
    public Map.Entry<K, V> ceilingEntry(K key) {
      return checkedEntry(nm.ceilingEntry(key));
    }

    @Override
    public K ceilingKey(K key) {
      return nm.ceilingKey(key);
    }

    @Override
    public Map.Entry<K, V> higherEntry(K key) {
      return checkedEntry(nm.higherEntry(key));
    }

    @Override
    public K higherKey(K key) {
      return nm.higherKey(key);
    }

    @Override
    public Map.Entry<K, V> firstEntry() {
      return checkedEntry(nm.firstEntry());
    }

    @Override
    public Map.Entry<K, V> lastEntry() {
      return checkedEntry(nm.lastEntry());
    }

    @Override
    public Map.Entry<K, V> pollFirstEntry() {
      return checkedEntry(nm.pollFirstEntry());
    }

    @Override
    public Map.Entry<K, V> pollLastEntry() {
      return checkedEntry(nm.pollLastEntry());
    }

    @Override
    public NavigableMap<K, V> descendingMap() {
      return checkedNavigableMap(nm.descendingMap(), keyType, valueType);
    }

    @Override
    public NavigableSet<K> navigableKeySet() {
      return checkedNavigableSet(nm.navigableKeySet(), keyType);
    }

    @Override
    public NavigableSet<K> descendingKeySet() {
      return checkedNavigableSet(nm.descendingKeySet(), keyType);
    }

    @Override
    public NavigableMap<K, V> subMap(
        K fromKey, boolean fromInclusive, K toKey, boolean toInclusive) {
      return checkedNavigableMap(
          nm.subMap(fromKey, fromInclusive, toKey, toInclusive), keyType, valueType);
    }

    @Override
    public NavigableMap<K, V> headMap(K toKey, boolean inclusive) {
      return checkedNavigableMap(nm.headMap(toKey, inclusive), keyType, valueType);
    }

    @Override
    public NavigableMap<K, V> tailMap(K fromKey, boolean inclusive) {
      return checkedNavigableMap(nm.tailMap(fromKey, inclusive), keyType, valueType);
    }
  }

  // ---- Synchronized sorted and navigable views: every operation, and every view's, holds
  // the lock of the view first made (the view itself).

  public static <T> SortedSet<T> synchronizedSortedSet(SortedSet<T> s) {
    return new SynchronizedSortedSet<T>(s, null);
  }

  public static <T> NavigableSet<T> synchronizedNavigableSet(NavigableSet<T> s) {
    return new SynchronizedNavigableSet<T>(s, null);
  }

  public static <K, V> SortedMap<K, V> synchronizedSortedMap(SortedMap<K, V> m) {
    return new SynchronizedSortedMap<K, V>(m, null);
  }

  public static <K, V> NavigableMap<K, V> synchronizedNavigableMap(NavigableMap<K, V> m) {
    return new SynchronizedNavigableMap<K, V>(m, null);
  }

  static class SynchronizedSortedSet<E> extends SynchronizedSet<E> implements SortedSet<E> {
    private final SortedSet<E> ss;

    SynchronizedSortedSet(SortedSet<E> s, Object mutex) {
      super(s, mutex);
      ss = s;
    }

    @Override
    public Comparator<? super E> comparator() {
      synchronized (mutex) {
        return ss.comparator();
      }
    }

    @Override
    public SortedSet<E> subSet(E fromElement, E toElement) {
      synchronized (mutex) {
        return new SynchronizedSortedSet<E>(ss.subSet(fromElement, toElement), mutex);
      }
    }

    @Override
    public SortedSet<E> headSet(E toElement) {
      synchronized (mutex) {
        return new SynchronizedSortedSet<E>(ss.headSet(toElement), mutex);
      }
    }

    @Override
    public SortedSet<E> tailSet(E fromElement) {
      synchronized (mutex) {
        return new SynchronizedSortedSet<E>(ss.tailSet(fromElement), mutex);
      }
    }

    @Override
    public E first() {
      synchronized (mutex) {
        return ss.first();
      }
    }

    @Override
    public E last() {
      synchronized (mutex) {
        return ss.last();
      }
    }
  }

  static final class SynchronizedNavigableSet<E> extends SynchronizedSortedSet<E>
      implements NavigableSet<E> {
    private final NavigableSet<E> ns;

    SynchronizedNavigableSet(NavigableSet<E> s, Object mutex) {
      super(s, mutex);
      ns = s;
    }

    @Override
    public E lower(E e) {
      synchronized (mutex) {
        return ns.lower(e);
      }
    }

    @Override
    public E floor(E e) {
      synchronized (mutex) {
        return ns.floor(e);
      }
    }

    @Override
    public E ceiling(E e) {
      synchronized (mutex) {
        return ns.ceiling(e);
      }
    }

    @Override
    public E higher(E e) {
      synchronized (mutex) {
        return ns.higher(e);
      }
    }

    @Override
    public E pollFirst() {
      synchronized (mutex) {
        return ns.pollFirst();
      }
    }

    @Override
    public E pollLast() {
      synchronized (mutex) {
        return ns.pollLast();
      }
    }

    @Override
    public NavigableSet<E> descendingSet() {
      synchronized (mutex) {
        return new SynchronizedNavigableSet<E>(ns.descendingSet(), mutex);
      }
    }

    @Override
    public Iterator<E> descendingIterator() {
      synchronized (mutex) {
        return ns.descendingIterator();
      }
    }

    @Override
    public NavigableSet<E> subSet(
        E fromElement, boolean fromInclusive, E toElement, boolean toInclusive) {
      synchronized (mutex) {
        return new SynchronizedNavigableSet<E>(
            ns.subSet(fromElement, fromInclusive, toElement, toInclusive), mutex);
      }
    }

    @Override
    public NavigableSet<E> headSet(E toElement, boolean inclusive) {
      synchronized (mutex) {
        return new SynchronizedNavigableSet<E>(ns.headSet(toElement, inclusive), mutex);
      }
    }

    @Override
    public NavigableSet<E> tailSet(E fromElement, boolean inclusive) {
      synchronized (mutex) {
        return new SynchronizedNavigableSet<E>(ns.tailSet(fromElement, inclusive), mutex);
      }
    }
  }

  static class SynchronizedSortedMap<K, V> extends SynchronizedMap<K, V>
      implements SortedMap<K, V> {
    private final SortedMap<K, V> sm;

    SynchronizedSortedMap(SortedMap<K, V> m, Object mutex) {
      super(m, mutex);
      sm = m;
    }

    @Override
    public Comparator<? super K> comparator() {
      synchronized (mutex) {
        return sm.comparator();
      }
    }

    @Override
    public SortedMap<K, V> subMap(K fromKey, K toKey) {
      synchronized (mutex) {
        return new SynchronizedSortedMap<K, V>(sm.subMap(fromKey, toKey), mutex);
      }
    }

    @Override
    public SortedMap<K, V> headMap(K toKey) {
      synchronized (mutex) {
        return new SynchronizedSortedMap<K, V>(sm.headMap(toKey), mutex);
      }
    }

    @Override
    public SortedMap<K, V> tailMap(K fromKey) {
      synchronized (mutex) {
        return new SynchronizedSortedMap<K, V>(sm.tailMap(fromKey), mutex);
      }
    }

    @Override
    public K firstKey() {
      synchronized (mutex) {
        return sm.firstKey();
      }
    }

    @Override
    public K lastKey() {
      synchronized (mutex) {
        return sm.lastKey();
      }
    }
  }

  static final class SynchronizedNavigableMap<K, V> extends SynchronizedSortedMap<K, V>
      implements NavigableMap<K, V> {
    private final NavigableMap<K, V> nm;

    SynchronizedNavigableMap(NavigableMap<K, V> m, Object mutex) {
      super(m, mutex);
      nm = m;
    }

    @Override
    public Map.Entry<K, V> lowerEntry(K key) {
      synchronized (mutex) {
        return nm.lowerEntry(key);
      }
    }

    @Override
    public K lowerKey(K key) {
      synchronized (mutex) {
        return nm.lowerKey(key);
      }
    }

    @Override
    public Map.Entry<K, V> floorEntry(K key) {
      synchronized (mutex) {
        return nm.floorEntry(key);
      }
    }

    @Override
    public K floorKey(K key) {
      synchronized (mutex) {
        return nm.floorKey(key);
      }
    }

    @Override
    public Map.Entry<K, V> ceilingEntry(K key) {
      synchronized (mutex) {
        return nm.ceilingEntry(key);
      }
    }

    @Override
    public K ceilingKey(K key) {
      synchronized (mutex) {
        return nm.ceilingKey(key);
      }
    }

    @Override
    public Map.Entry<K, V> higherEntry(K key) {
      synchronized (mutex) {
        return nm.higherEntry(key);
      }
    }

    @Override
    public K higherKey(K key) {
      synchronized (mutex) {
        return nm.higherKey(key);
      }
    }

    @Override
    public Map.Entry<K, V> firstEntry() {
      synchronized (mutex) {
        return nm.firstEntry();
      }
    }

    @Override
    public Map.Entry<K, V> lastEntry() {
      synchronized (mutex) {
        return nm.lastEntry();
      }
    }

    @Override
    public Map.Entry<K, V> pollFirstEntry() {
      synchronized (mutex) {
        return nm.pollFirstEntry();
      }
    }

    @Override
    public Map.Entry<K, V> pollLastEntry() {
      synchronized (mutex) {
        return nm.pollLastEntry();
      }
    }

    @Override
    public NavigableMap<K, V> descendingMap() {
      synchronized (mutex) {
        return new SynchronizedNavigableMap<K, V>(nm.descendingMap(), mutex);
      }
    }

    @Override
    public NavigableSet<K> navigableKeySet() {
      synchronized (mutex) {
        return new SynchronizedNavigableSet<K>(nm.navigableKeySet(), mutex);
      }
    }

    @Override
    public NavigableSet<K> descendingKeySet() {
      synchronized (mutex) {
        return new SynchronizedNavigableSet<K>(nm.descendingKeySet(), mutex);
      }
    }

    @Override
    public NavigableMap<K, V> subMap(
        K fromKey, boolean fromInclusive, K toKey, boolean toInclusive) {
      synchronized (mutex) {
        return new SynchronizedNavigableMap<K, V>(
            nm.subMap(fromKey, fromInclusive, toKey, toInclusive), mutex);
      }
    }

    @Override
    public NavigableMap<K, V> headMap(K toKey, boolean inclusive) {
      synchronized (mutex) {
        return new SynchronizedNavigableMap<K, V>(nm.headMap(toKey, inclusive), mutex);
      }
    }

    @Override
    public NavigableMap<K, V> tailMap(K fromKey, boolean inclusive) {
      synchronized (mutex) {
        return new SynchronizedNavigableMap<K, V>(nm.tailMap(fromKey, inclusive), mutex);
      }
    }
  }
}
