package java.util.concurrent;

import java.util.AbstractCollection;
import java.util.AbstractMap;
import java.util.AbstractSet;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Comparator;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.NavigableMap;
import java.util.NavigableSet;
import java.util.NoSuchElementException;
import java.util.Objects;
import java.util.Set;
import java.util.SortedMap;
import java.util.SortedSet;
import java.util.function.BiConsumer;
import java.util.function.BiFunction;
import java.util.function.Function;

/**
 * A sorted map on a skip list. Changes are made under the map's lock: a node gets a tower of
 * random height (each level with half the chance of the one below) and is linked bottom up; a
 * removed node loses its value first and is then unlinked at every level, keeping its own links,
 * so a walk that stands on it goes on in key order. {@code get} and {@code containsKey} descend
 * without the lock; the navigation methods take it. Iterators are weakly consistent: each step
 * asks for the key after the last one returned. Entries handed out are snapshots, which refuse
 * setValue.
 */
public class ConcurrentSkipListMap<K, V> extends AbstractMap<K, V>
    implements ConcurrentNavigableMap<K, V>, Cloneable, java.io.Serializable {
  private static final long serialVersionUID = -8627078645895051609L;
  private static final int MAX_LEVEL = 32;

  static final int LT = 0;
  static final int LE = 1;
  static final int GE = 2;
  static final int GT = 3;

  /** A key's node: its value (null once removed) and its links, one per level of its tower. */
  static final class Node<K, V> {
    final K key;
    volatile V value;
    final Node<K, V>[] next;

    @SuppressWarnings("unchecked")
    Node(K key, V value, int levels) {
      this.key = key;
      this.value = value;
      this.next = (Node<K, V>[]) new Node<?, ?>[levels];
    }
  }

  private static final sun.misc.Unsafe U = sun.misc.Unsafe.getUnsafe();
  private static final long NBASE = U.arrayBaseOffset(Node[].class);
  private static final int NSHIFT =
      31 - Integer.numberOfLeadingZeros(U.arrayIndexScale(Node[].class));

  /** A node's link at a level, read as a volatile. */
  @SuppressWarnings("unchecked")
  static <K, V> Node<K, V> nextAt(Node<K, V> n, int level) {
    return (Node<K, V>) U.getObjectVolatile(n.next, ((long) level << NSHIFT) + NBASE);
  }

  /** Sets a node's link at a level, as a volatile write. */
  static <K, V> void setNext(Node<K, V> n, int level, Node<K, V> x) {
    U.putObjectVolatile(n.next, ((long) level << NSHIFT) + NBASE, x);
  }

  final Comparator<? super K> comparator;
  private final transient Object lock = new Object();
  private transient Node<K, V> head;
  /** The number of levels in use; head's tower is always MAX_LEVEL high. */
  private transient volatile int levels;
  private transient volatile int count;
  private transient int seed;
  private transient KeySet<K> keySet;
  private transient KeySet<K> descendingKeySet;
  private transient Values<K, V> values;
  private transient EntrySet<K, V> entrySet;
  private transient SubMap<K, V> descendingMap;

  public ConcurrentSkipListMap() {
    this.comparator = null;
    initialize();
  }

  public ConcurrentSkipListMap(Comparator<? super K> comparator) {
    this.comparator = comparator;
    initialize();
  }

  public ConcurrentSkipListMap(Map<? extends K, ? extends V> m) {
    this.comparator = null;
    initialize();
    putAll(m);
  }

  public ConcurrentSkipListMap(SortedMap<K, ? extends V> m) {
    this.comparator = m.comparator();
    initialize();
    putAll(m);
  }

  private void initialize() {
    head = new Node<K, V>(null, null, MAX_LEVEL);
    levels = 1;
    count = 0;
    seed = System.identityHashCode(this) | 1;
    keySet = null;
    descendingKeySet = null;
    values = null;
    entrySet = null;
    descendingMap = null;
  }

  @Override
  @SuppressWarnings("unchecked")
  public ConcurrentSkipListMap<K, V> clone() {
    try {
      ConcurrentSkipListMap<K, V> clone = (ConcurrentSkipListMap<K, V>) super.clone();
      clone.initialize();
      clone.putAll(this);
      return clone;
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  @SuppressWarnings("unchecked")
  static int cpr(Comparator<?> c, Object x, Object y) {
    return (c != null) ? ((Comparator<Object>) c).compare(x, y)
        : ((Comparable<Object>) x).compareTo(y);
  }

  private int randomLevel() {
    int x = seed;
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    seed = x;
    int level = 1;
    while ((x & 1) != 0 && level < MAX_LEVEL) {
      level++;
      x >>>= 1;
    }
    return level;
  }

  /** The last node of each level with a key below {@code key}, under the lock. */
  private Node<K, V> findPredecessors(Object key, Node<K, V>[] preds) {
    Node<K, V> x = head;
    for (int i = levels - 1; i >= 0; i--) {
      Node<K, V> n;
      while ((n = nextAt(x, i)) != null && cpr(comparator, n.key, key) < 0) {
        x = n;
      }
      if (preds != null) {
        preds[i] = x;
      }
    }
    return x;
  }

  /** The node of {@code key}, removed or not, found without the lock. */
  private Node<K, V> findNode(Object key) {
    Objects.requireNonNull(key);
    Node<K, V> x = head;
    for (int i = levels - 1; i >= 0; i--) {
      Node<K, V> n;
      while ((n = nextAt(x, i)) != null) {
        int c = cpr(comparator, n.key, key);
        if (c == 0) {
          return n;
        }
        if (c > 0) {
          break;
        }
        x = n;
      }
    }
    return null;
  }

  /** The node nearest {@code key} in the relation {@code rel}, under the lock; or null. */
  final Node<K, V> findNear(Object key, int rel) {
    Objects.requireNonNull(key);
    synchronized (lock) {
      Node<K, V> x = findPredecessors(key, null);
      Node<K, V> n = nextAt(x, 0);
      if (rel == LT) {
        return x == head ? null : x;
      }
      boolean equal = n != null && cpr(comparator, n.key, key) == 0;
      if (rel == LE) {
        return equal ? n : (x == head ? null : x);
      }
      if (rel == GE) {
        return n;
      }
      return equal ? nextAt(n, 0) : n;
    }
  }

  final Node<K, V> firstNode() {
    return nextAt(head, 0);
  }

  final Node<K, V> lastNode() {
    synchronized (lock) {
      Node<K, V> x = head;
      for (int i = levels - 1; i >= 0; i--) {
        Node<K, V> n;
        while ((n = nextAt(x, i)) != null) {
          x = n;
        }
      }
      return x == head ? null : x;
    }
  }

  @SuppressWarnings("unchecked")
  private V put(K key, V value, boolean onlyIfAbsent) {
    Objects.requireNonNull(key);
    Objects.requireNonNull(value);
    synchronized (lock) {
      Node<K, V>[] preds = (Node<K, V>[]) new Node<?, ?>[MAX_LEVEL];
      Node<K, V> x = findPredecessors(key, preds);
      Node<K, V> n = nextAt(x, 0);
      if (n != null && cpr(comparator, n.key, key) == 0) {
        V old = n.value;
        if (!onlyIfAbsent) {
          n.value = value;
        }
        return old;
      }
      if (n == null && x == head) {
        cpr(comparator, key, key); // a key that cannot be compared is refused at once
      }
      int level = randomLevel();
      if (level > levels) {
        for (int i = levels; i < level; i++) {
          preds[i] = head;
        }
        levels = level;
      }
      Node<K, V> node = new Node<K, V>(key, value, level);
      for (int i = 0; i < level; i++) {
        setNext(node, i, nextAt(preds[i], i));
      }
      for (int i = 0; i < level; i++) {
        setNext(preds[i], i, node);
      }
      count = count + 1;
      return null;
    }
  }

  /** Removes {@code key}'s node if its value is {@code expected} (any when null). */
  @SuppressWarnings("unchecked")
  final V removeNode(Object key, Object expected) {
    Objects.requireNonNull(key);
    synchronized (lock) {
      Node<K, V>[] preds = (Node<K, V>[]) new Node<?, ?>[MAX_LEVEL];
      Node<K, V> x = findPredecessors(key, preds);
      Node<K, V> n = nextAt(x, 0);
      if (n == null || cpr(comparator, n.key, key) != 0) {
        return null;
      }
      V v = n.value;
      if (expected != null && !expected.equals(v)) {
        return null;
      }
      n.value = null;
      for (int i = 0; i < n.next.length; i++) {
        if (nextAt(preds[i], i) == n) {
          setNext(preds[i], i, nextAt(n, i));
        }
      }
      count = count - 1;
      return v;
    }
  }

  private V replaceValue(K key, V expected, V value) {
    Objects.requireNonNull(key);
    Objects.requireNonNull(value);
    synchronized (lock) {
      Node<K, V> n = findNode(key);
      if (n == null || n.value == null || (expected != null && !expected.equals(n.value))) {
        return null;
      }
      V old = n.value;
      n.value = value;
      return old;
    }
  }

  // ---- Map ----

  @Override
  public V get(Object key) {
    Node<K, V> n = findNode(key);
    return n == null ? null : n.value;
  }

  @Override
  public boolean containsKey(Object key) {
    return get(key) != null;
  }

  @Override
  public V getOrDefault(Object key, V defaultValue) {
    V v = get(key);
    return v == null ? defaultValue : v;
  }

  @Override
  public V put(K key, V value) {
    return put(key, value, false);
  }

  @Override
  public V remove(Object key) {
    return removeNode(key, null);
  }

  @Override
  public boolean containsValue(Object value) {
    Objects.requireNonNull(value);
    for (Node<K, V> n = firstNode(); n != null; n = nextAt(n, 0)) {
      V v = n.value;
      if (v != null && value.equals(v)) {
        return true;
      }
    }
    return false;
  }

  @Override
  public int size() {
    return count;
  }

  @Override
  public boolean isEmpty() {
    return count == 0;
  }

  @Override
  public void clear() {
    synchronized (lock) {
      Node<K, V> h = new Node<K, V>(null, null, MAX_LEVEL);
      for (Node<K, V> n = nextAt(head, 0); n != null; n = nextAt(n, 0)) {
        n.value = null;
      }
      head = h;
      levels = 1;
      count = 0;
    }
  }

  @Override
  public V putIfAbsent(K key, V value) {
    return put(key, value, true);
  }

  @Override
  public boolean remove(Object key, Object value) {
    Objects.requireNonNull(key);
    return value != null && removeNode(key, value) != null;
  }

  @Override
  public boolean replace(K key, V oldValue, V newValue) {
    Objects.requireNonNull(oldValue);
    return replaceValue(key, oldValue, newValue) != null;
  }

  @Override
  public V replace(K key, V value) {
    return replaceValue(key, null, value);
  }

  @Override
  public V computeIfAbsent(K key, Function<? super K, ? extends V> mappingFunction) {
    Objects.requireNonNull(key);
    Objects.requireNonNull(mappingFunction);
    V v = get(key);
    if (v != null) {
      return v;
    }
    V created = mappingFunction.apply(key);
    if (created == null) {
      return null;
    }
    V old = put(key, created, true);
    return old == null ? created : old;
  }

  @Override
  public V computeIfPresent(K key,
                            BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(key);
    Objects.requireNonNull(remappingFunction);
    return ConcurrentNavigableMap.super.computeIfPresent(key, remappingFunction);
  }

  @Override
  public V compute(K key, BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(key);
    Objects.requireNonNull(remappingFunction);
    return ConcurrentNavigableMap.super.compute(key, remappingFunction);
  }

  @Override
  public V merge(K key, V value, BiFunction<? super V, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(key);
    Objects.requireNonNull(value);
    Objects.requireNonNull(remappingFunction);
    return ConcurrentNavigableMap.super.merge(key, value, remappingFunction);
  }

  @Override
  public void forEach(BiConsumer<? super K, ? super V> action) {
    Objects.requireNonNull(action);
    for (Node<K, V> n = firstNode(); n != null; n = nextAt(n, 0)) {
      V v = n.value;
      if (v != null) {
        action.accept(n.key, v);
      }
    }
  }

  @Override
  public void replaceAll(BiFunction<? super K, ? super V, ? extends V> function) {
    Objects.requireNonNull(function);
    for (Node<K, V> n = firstNode(); n != null; n = nextAt(n, 0)) {
      V v;
      while ((v = n.value) != null) {
        V r = Objects.requireNonNull(function.apply(n.key, v));
        if (replace(n.key, v, r)) {
          break;
        }
      }
    }
  }

  @Override
  public boolean equals(Object o) {
    if (o == this) {
      return true;
    }
    if (!(o instanceof Map)) {
      return false;
    }
    Map<?, ?> m = (Map<?, ?>) o;
    try {
      for (Map.Entry<K, V> e : entrySet()) {
        if (!e.getValue().equals(m.get(e.getKey()))) {
          return false;
        }
      }
      for (Map.Entry<?, ?> e : m.entrySet()) {
        Object k = e.getKey();
        Object v = e.getValue();
        if (k == null || v == null || !v.equals(get(k))) {
          return false;
        }
      }
      return true;
    } catch (ClassCastException | NullPointerException unused) {
      return false;
    }
  }

  // ---- SortedMap and NavigableMap ----

  @Override
  public Comparator<? super K> comparator() {
    return comparator;
  }

  static <K, V> Map.Entry<K, V> snapshot(Node<K, V> n) {
    for (;;) {
      if (n == null) {
        return null;
      }
      V v = n.value;
      if (v != null) {
        return new AbstractMap.SimpleImmutableEntry<K, V>(n.key, v);
      }
      return null;
    }
  }

  private static <K> K keyOrNull(Node<K, ?> n) {
    return n == null ? null : n.key;
  }

  private static <K> K keyOrThrow(Node<K, ?> n) {
    if (n == null) {
      throw new NoSuchElementException();
    }
    return n.key;
  }

  @Override
  public K firstKey() {
    return keyOrThrow(firstNode());
  }

  @Override
  public K lastKey() {
    return keyOrThrow(lastNode());
  }

  @Override
  public Map.Entry<K, V> firstEntry() {
    return snapshot(firstNode());
  }

  @Override
  public Map.Entry<K, V> lastEntry() {
    return snapshot(lastNode());
  }

  @Override
  public Map.Entry<K, V> pollFirstEntry() {
    synchronized (lock) {
      Node<K, V> n = firstNode();
      if (n == null) {
        return null;
      }
      V v = n.value;
      removeNode(n.key, null);
      return new AbstractMap.SimpleImmutableEntry<K, V>(n.key, v);
    }
  }

  @Override
  public Map.Entry<K, V> pollLastEntry() {
    synchronized (lock) {
      Node<K, V> n = lastNode();
      if (n == null) {
        return null;
      }
      V v = n.value;
      removeNode(n.key, null);
      return new AbstractMap.SimpleImmutableEntry<K, V>(n.key, v);
    }
  }

  @Override
  public Map.Entry<K, V> lowerEntry(K key) {
    return snapshot(findNear(key, LT));
  }

  @Override
  public K lowerKey(K key) {
    return keyOrNull(findNear(key, LT));
  }

  @Override
  public Map.Entry<K, V> floorEntry(K key) {
    return snapshot(findNear(key, LE));
  }

  @Override
  public K floorKey(K key) {
    return keyOrNull(findNear(key, LE));
  }

  @Override
  public Map.Entry<K, V> ceilingEntry(K key) {
    return snapshot(findNear(key, GE));
  }

  @Override
  public K ceilingKey(K key) {
    return keyOrNull(findNear(key, GE));
  }

  @Override
  public Map.Entry<K, V> higherEntry(K key) {
    return snapshot(findNear(key, GT));
  }

  @Override
  public K higherKey(K key) {
    return keyOrNull(findNear(key, GT));
  }

  @Override
  public ConcurrentNavigableMap<K, V> subMap(K fromKey, boolean fromInclusive, K toKey,
                                             boolean toInclusive) {
    Objects.requireNonNull(fromKey);
    Objects.requireNonNull(toKey);
    return new SubMap<K, V>(this, fromKey, fromInclusive, toKey, toInclusive, false);
  }

  @Override
  public ConcurrentNavigableMap<K, V> headMap(K toKey, boolean inclusive) {
    Objects.requireNonNull(toKey);
    return new SubMap<K, V>(this, null, false, toKey, inclusive, false);
  }

  @Override
  public ConcurrentNavigableMap<K, V> tailMap(K fromKey, boolean inclusive) {
    Objects.requireNonNull(fromKey);
    return new SubMap<K, V>(this, fromKey, inclusive, null, false, false);
  }

  @Override
  public ConcurrentNavigableMap<K, V> subMap(K fromKey, K toKey) {
    return subMap(fromKey, true, toKey, false);
  }

  @Override
  public ConcurrentNavigableMap<K, V> headMap(K toKey) {
    return headMap(toKey, false);
  }

  @Override
  public ConcurrentNavigableMap<K, V> tailMap(K fromKey) {
    return tailMap(fromKey, true);
  }

  @Override
  public ConcurrentNavigableMap<K, V> descendingMap() {
    SubMap<K, V> d = descendingMap;
    return d != null ? d : (descendingMap = new SubMap<K, V>(this, null, false, null, false, true));
  }

  @Override
  public NavigableSet<K> keySet() {
    KeySet<K> ks = keySet;
    return ks != null ? ks : (keySet = new KeySet<K>(this));
  }

  @Override
  public NavigableSet<K> navigableKeySet() {
    return keySet();
  }

  @Override
  public NavigableSet<K> descendingKeySet() {
    KeySet<K> ks = descendingKeySet;
    return ks != null ? ks : (descendingKeySet = new KeySet<K>(descendingMap()));
  }

  @Override
  public Collection<V> values() {
    Values<K, V> vs = values;
    return vs != null ? vs : (values = new Values<K, V>(this));
  }

  @Override
  public Set<Map.Entry<K, V>> entrySet() {
    EntrySet<K, V> es = entrySet;
    return es != null ? es : (entrySet = new EntrySet<K, V>(this));
  }

  // ---- Iteration over any of the navigable maps ----

  /** Walks a navigable map by asking for the entry after the last one returned. */
  static final class EntryWalk<K, V> {
    private final NavigableMap<K, V> map;
    private Map.Entry<K, V> next;
    private Map.Entry<K, V> lastReturned;

    EntryWalk(NavigableMap<K, V> map) {
      this.map = map;
      this.next = map.firstEntry();
    }

    boolean hasNext() {
      return next != null;
    }

    Map.Entry<K, V> next() {
      Map.Entry<K, V> e = next;
      if (e == null) {
        throw new NoSuchElementException();
      }
      lastReturned = e;
      next = map.higherEntry(e.getKey());
      return e;
    }

    void remove() {
      Map.Entry<K, V> e = lastReturned;
      if (e == null) {
        throw new IllegalStateException();
      }
      lastReturned = null;
      map.remove(e.getKey());
    }
  }

  static final class KeyIterator<K, V> implements Iterator<K> {
    private final EntryWalk<K, V> walk;

    KeyIterator(NavigableMap<K, V> map) {
      walk = new EntryWalk<K, V>(map);
    }

    @Override
    public boolean hasNext() {
      return walk.hasNext();
    }

    @Override
    public K next() {
      return walk.next().getKey();
    }

    @Override
    public void remove() {
      walk.remove();
    }
  }

  static final class ValueIterator<K, V> implements Iterator<V> {
    private final EntryWalk<K, V> walk;

    ValueIterator(NavigableMap<K, V> map) {
      walk = new EntryWalk<K, V>(map);
    }

    @Override
    public boolean hasNext() {
      return walk.hasNext();
    }

    @Override
    public V next() {
      return walk.next().getValue();
    }

    @Override
    public void remove() {
      walk.remove();
    }
  }

  static final class EntryIterator<K, V> implements Iterator<Map.Entry<K, V>> {
    private final EntryWalk<K, V> walk;

    EntryIterator(NavigableMap<K, V> map) {
      walk = new EntryWalk<K, V>(map);
    }

    @Override
    public boolean hasNext() {
      return walk.hasNext();
    }

    @Override
    public Map.Entry<K, V> next() {
      return walk.next();
    }

    @Override
    public void remove() {
      walk.remove();
    }
  }

  static <E> List<E> toList(Collection<E> c) {
    ArrayList<E> list = new ArrayList<E>();
    for (E e : c) {
      list.add(e);
    }
    return list;
  }

  /** The keys of a concurrent navigable map as a navigable set. */
  static final class KeySet<K> extends AbstractSet<K> implements NavigableSet<K> {
    final ConcurrentNavigableMap<K, Object> m;

    @SuppressWarnings("unchecked")
    KeySet(ConcurrentNavigableMap<K, ?> map) {
      m = (ConcurrentNavigableMap<K, Object>) map;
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
    public boolean remove(Object o) {
      return m.remove(o) != null;
    }

    @Override
    public void clear() {
      m.clear();
    }

    @Override
    public K lower(K e) {
      return m.lowerKey(e);
    }

    @Override
    public K floor(K e) {
      return m.floorKey(e);
    }

    @Override
    public K ceiling(K e) {
      return m.ceilingKey(e);
    }

    @Override
    public K higher(K e) {
      return m.higherKey(e);
    }

    @Override
    public Comparator<? super K> comparator() {
      return m.comparator();
    }

    @Override
    public K first() {
      return m.firstKey();
    }

    @Override
    public K last() {
      return m.lastKey();
    }

    @Override
    public K pollFirst() {
      Map.Entry<K, Object> e = m.pollFirstEntry();
      return e == null ? null : e.getKey();
    }

    @Override
    public K pollLast() {
      Map.Entry<K, Object> e = m.pollLastEntry();
      return e == null ? null : e.getKey();
    }

    @Override
    public Iterator<K> iterator() {
      return new KeyIterator<K, Object>(m);
    }

    @Override
    public boolean equals(Object o) {
      if (o == this) {
        return true;
      }
      if (!(o instanceof Set)) {
        return false;
      }
      Collection<?> c = (Collection<?>) o;
      try {
        return containsAll(c) && c.containsAll(this);
      } catch (ClassCastException | NullPointerException unused) {
        return false;
      }
    }

    @Override
    public Object[] toArray() {
      return toList(this).toArray();
    }

    @Override
    public <T> T[] toArray(T[] a) {
      return toList(this).toArray(a);
    }

    @Override
    public Iterator<K> descendingIterator() {
      return descendingSet().iterator();
    }

    @Override
    public NavigableSet<K> subSet(K fromElement, boolean fromInclusive, K toElement,
                                  boolean toInclusive) {
      return new KeySet<K>(m.subMap(fromElement, fromInclusive, toElement, toInclusive));
    }

    @Override
    public NavigableSet<K> headSet(K toElement, boolean inclusive) {
      return new KeySet<K>(m.headMap(toElement, inclusive));
    }

    @Override
    public NavigableSet<K> tailSet(K fromElement, boolean inclusive) {
      return new KeySet<K>(m.tailMap(fromElement, inclusive));
    }

    @Override
    public NavigableSet<K> subSet(K fromElement, K toElement) {
      return subSet(fromElement, true, toElement, false);
    }

    @Override
    public NavigableSet<K> headSet(K toElement) {
      return headSet(toElement, false);
    }

    @Override
    public NavigableSet<K> tailSet(K fromElement) {
      return tailSet(fromElement, true);
    }

    @Override
    public NavigableSet<K> descendingSet() {
      return new KeySet<K>(m.descendingMap());
    }
  }

  static final class Values<K, V> extends AbstractCollection<V> {
    final ConcurrentNavigableMap<K, V> m;

    Values(ConcurrentNavigableMap<K, V> map) {
      m = map;
    }

    @Override
    public Iterator<V> iterator() {
      return new ValueIterator<K, V>(m);
    }

    @Override
    public boolean isEmpty() {
      return m.isEmpty();
    }

    @Override
    public int size() {
      return m.size();
    }

    @Override
    public boolean contains(Object o) {
      return m.containsValue(o);
    }

    @Override
    public void clear() {
      m.clear();
    }

    @Override
    public Object[] toArray() {
      return toList(this).toArray();
    }

    @Override
    public <T> T[] toArray(T[] a) {
      return toList(this).toArray(a);
    }
  }

  static final class EntrySet<K, V> extends AbstractSet<Map.Entry<K, V>> {
    final ConcurrentNavigableMap<K, V> m;

    EntrySet(ConcurrentNavigableMap<K, V> map) {
      m = map;
    }

    @Override
    public Iterator<Map.Entry<K, V>> iterator() {
      return new EntryIterator<K, V>(m);
    }

    @Override
    public boolean contains(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
      V v = m.get(e.getKey());
      return v != null && v.equals(e.getValue());
    }

    @Override
    public boolean remove(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
      return m.remove(e.getKey(), e.getValue());
    }

    @Override
    public boolean isEmpty() {
      return m.isEmpty();
    }

    @Override
    public int size() {
      return m.size();
    }

    @Override
    public void clear() {
      m.clear();
    }

    @Override
    public boolean equals(Object o) {
      if (o == this) {
        return true;
      }
      if (!(o instanceof Set)) {
        return false;
      }
      Collection<?> c = (Collection<?>) o;
      try {
        return containsAll(c) && c.containsAll(this);
      } catch (ClassCastException | NullPointerException unused) {
        return false;
      }
    }

    @Override
    public Object[] toArray() {
      return toList(this).toArray();
    }

    @Override
    public <T> T[] toArray(T[] a) {
      return toList(this).toArray(a);
    }
  }

  /**
   * A range of the map, in ascending or descending order. Bounds are null when absent; every
   * operation refuses keys outside the range ("key out of range").
   */
  static final class SubMap<K, V> extends AbstractMap<K, V>
      implements ConcurrentNavigableMap<K, V>, Cloneable, java.io.Serializable {
    private static final long serialVersionUID = -7647078645895051609L;
    final ConcurrentSkipListMap<K, V> m;
    private final K lo;
    private final boolean loInclusive;
    private final K hi;
    private final boolean hiInclusive;
    final boolean isDescending;
    private transient KeySet<K> keySetView;
    private transient Values<K, V> valuesView;
    private transient EntrySet<K, V> entrySetView;

    SubMap(ConcurrentSkipListMap<K, V> map, K fromKey, boolean fromInclusive, K toKey,
           boolean toInclusive, boolean isDescending) {
      Comparator<? super K> cmp = map.comparator;
      if (fromKey != null && toKey != null && cpr(cmp, fromKey, toKey) > 0) {
        throw new IllegalArgumentException("inconsistent range");
      }
      this.m = map;
      this.lo = fromKey;
      this.hi = toKey;
      this.loInclusive = fromInclusive;
      this.hiInclusive = toInclusive;
      this.isDescending = isDescending;
    }

    private boolean tooLow(Object key) {
      int c;
      return lo != null && ((c = cpr(m.comparator, key, lo)) < 0 || (c == 0 && !loInclusive));
    }

    private boolean tooHigh(Object key) {
      int c;
      return hi != null && ((c = cpr(m.comparator, key, hi)) > 0 || (c == 0 && !hiInclusive));
    }

    private boolean inBounds(Object key) {
      return !tooLow(key) && !tooHigh(key);
    }

    private void checkKey(Object key) {
      Objects.requireNonNull(key);
      if (!inBounds(key)) {
        throw new IllegalArgumentException("key out of range");
      }
    }

    private Node<K, V> loNode() {
      Node<K, V> n = lo == null ? m.firstNode() : m.findNear(lo, loInclusive ? GE : GT);
      return (n == null || tooHigh(n.key)) ? null : n;
    }

    private Node<K, V> hiNode() {
      Node<K, V> n = hi == null ? m.lastNode() : m.findNear(hi, hiInclusive ? LE : LT);
      return (n == null || tooLow(n.key)) ? null : n;
    }

    /** The node nearest {@code key} in {@code rel} in ascending terms, within the range. */
    private Node<K, V> near(K key, int rel) {
      Objects.requireNonNull(key);
      if (tooLow(key)) {
        return (rel == GT || rel == GE) ? loNode() : null;
      }
      if (tooHigh(key)) {
        return (rel == LT || rel == LE) ? hiNode() : null;
      }
      Node<K, V> n = m.findNear(key, rel);
      return (n == null || !inBounds(n.key)) ? null : n;
    }

    /** The relation seen in the view's own order. */
    private Node<K, V> nearInOrder(K key, int rel) {
      return near(key, isDescending ? GT - rel : rel);
    }

    private Node<K, V> lowest() {
      return isDescending ? hiNode() : loNode();
    }

    private Node<K, V> highest() {
      return isDescending ? loNode() : hiNode();
    }

    @Override
    public boolean containsKey(Object key) {
      Objects.requireNonNull(key);
      return inBounds(key) && m.containsKey(key);
    }

    @Override
    public V get(Object key) {
      Objects.requireNonNull(key);
      return inBounds(key) ? m.get(key) : null;
    }

    @Override
    public V put(K key, V value) {
      checkKey(key);
      return m.put(key, value);
    }

    @Override
    public V remove(Object key) {
      return inBounds(Objects.requireNonNull(key)) ? m.remove(key) : null;
    }

    @Override
    public int size() {
      long count = 0;
      for (Iterator<K> it = keySet().iterator(); it.hasNext(); it.next()) {
        count++;
      }
      return count >= Integer.MAX_VALUE ? Integer.MAX_VALUE : (int) count;
    }

    @Override
    public boolean isEmpty() {
      return loNode() == null;
    }

    @Override
    public boolean containsValue(Object value) {
      Objects.requireNonNull(value);
      for (V v : values()) {
        if (value.equals(v)) {
          return true;
        }
      }
      return false;
    }

    @Override
    public void clear() {
      for (Iterator<K> it = keySet().iterator(); it.hasNext();) {
        it.next();
        it.remove();
      }
    }

    @Override
    public V putIfAbsent(K key, V value) {
      checkKey(key);
      return m.putIfAbsent(key, value);
    }

    @Override
    public boolean remove(Object key, Object value) {
      return inBounds(Objects.requireNonNull(key)) && m.remove(key, value);
    }

    @Override
    public boolean replace(K key, V oldValue, V newValue) {
      checkKey(key);
      return m.replace(key, oldValue, newValue);
    }

    @Override
    public V replace(K key, V value) {
      checkKey(key);
      return m.replace(key, value);
    }

    @Override
    public Comparator<? super K> comparator() {
      Comparator<? super K> cmp = m.comparator();
      if (!isDescending) {
        return cmp;
      }
      return cmp == null ? java.util.Collections.<K>reverseOrder()
          : java.util.Collections.reverseOrder(cmp);
    }

    private SubMap<K, V> newSubMap(K fromKey, boolean fromInclusive, K toKey,
                                   boolean toInclusive) {
      if (isDescending) {
        K tk = fromKey;
        fromKey = toKey;
        toKey = tk;
        boolean ti = fromInclusive;
        fromInclusive = toInclusive;
        toInclusive = ti;
      }
      if (lo != null) {
        if (fromKey == null) {
          fromKey = lo;
          fromInclusive = loInclusive;
        } else {
          int c = cpr(m.comparator, fromKey, lo);
          if (c < 0 || (c == 0 && !loInclusive && fromInclusive)) {
            throw new IllegalArgumentException("key out of range");
          }
        }
      }
      if (hi != null) {
        if (toKey == null) {
          toKey = hi;
          toInclusive = hiInclusive;
        } else {
          int c = cpr(m.comparator, toKey, hi);
          if (c > 0 || (c == 0 && !hiInclusive && toInclusive)) {
            throw new IllegalArgumentException("key out of range");
          }
        }
      }
      return new SubMap<K, V>(m, fromKey, fromInclusive, toKey, toInclusive, isDescending);
    }

    @Override
    public SubMap<K, V> subMap(K fromKey, boolean fromInclusive, K toKey, boolean toInclusive) {
      Objects.requireNonNull(fromKey);
      Objects.requireNonNull(toKey);
      if (cpr(comparator(), fromKey, toKey) > 0) {
        throw new IllegalArgumentException("inconsistent range");
      }
      return newSubMap(fromKey, fromInclusive, toKey, toInclusive);
    }

    @Override
    public SubMap<K, V> headMap(K toKey, boolean inclusive) {
      Objects.requireNonNull(toKey);
      return newSubMap(null, false, toKey, inclusive);
    }

    @Override
    public SubMap<K, V> tailMap(K fromKey, boolean inclusive) {
      Objects.requireNonNull(fromKey);
      return newSubMap(fromKey, inclusive, null, false);
    }

    @Override
    public SubMap<K, V> subMap(K fromKey, K toKey) {
      return subMap(fromKey, true, toKey, false);
    }

    @Override
    public SubMap<K, V> headMap(K toKey) {
      return headMap(toKey, false);
    }

    @Override
    public SubMap<K, V> tailMap(K fromKey) {
      return tailMap(fromKey, true);
    }

    @Override
    public SubMap<K, V> descendingMap() {
      return new SubMap<K, V>(m, lo, loInclusive, hi, hiInclusive, !isDescending);
    }

    @Override
    public Map.Entry<K, V> ceilingEntry(K key) {
      return snapshot(nearInOrder(key, GE));
    }

    @Override
    public K ceilingKey(K key) {
      return keyOf(nearInOrder(key, GE));
    }

    @Override
    public Map.Entry<K, V> lowerEntry(K key) {
      return snapshot(nearInOrder(key, LT));
    }

    @Override
    public K lowerKey(K key) {
      return keyOf(nearInOrder(key, LT));
    }

    @Override
    public Map.Entry<K, V> floorEntry(K key) {
      return snapshot(nearInOrder(key, LE));
    }

    @Override
    public K floorKey(K key) {
      return keyOf(nearInOrder(key, LE));
    }

    @Override
    public Map.Entry<K, V> higherEntry(K key) {
      return snapshot(nearInOrder(key, GT));
    }

    @Override
    public K higherKey(K key) {
      return keyOf(nearInOrder(key, GT));
    }

    private static <K> K keyOf(Node<K, ?> n) {
      return n == null ? null : n.key;
    }

    @Override
    public K firstKey() {
      Node<K, V> n = lowest();
      if (n == null) {
        throw new NoSuchElementException();
      }
      return n.key;
    }

    @Override
    public K lastKey() {
      Node<K, V> n = highest();
      if (n == null) {
        throw new NoSuchElementException();
      }
      return n.key;
    }

    @Override
    public Map.Entry<K, V> firstEntry() {
      return snapshot(lowest());
    }

    @Override
    public Map.Entry<K, V> lastEntry() {
      return snapshot(highest());
    }

    private Map.Entry<K, V> pollNode(boolean first) {
      for (;;) {
        Node<K, V> n = first ? lowest() : highest();
        if (n == null) {
          return null;
        }
        V v = m.remove(n.key);
        if (v != null) {
          return new AbstractMap.SimpleImmutableEntry<K, V>(n.key, v);
        }
      }
    }

    @Override
    public Map.Entry<K, V> pollFirstEntry() {
      return pollNode(true);
    }

    @Override
    public Map.Entry<K, V> pollLastEntry() {
      return pollNode(false);
    }

    @Override
    public NavigableSet<K> keySet() {
      KeySet<K> ks = keySetView;
      return ks != null ? ks : (keySetView = new KeySet<K>(this));
    }

    @Override
    public NavigableSet<K> navigableKeySet() {
      return keySet();
    }

    @Override
    public Collection<V> values() {
      Values<K, V> vs = valuesView;
      return vs != null ? vs : (valuesView = new Values<K, V>(this));
    }

    @Override
    public Set<Map.Entry<K, V>> entrySet() {
      EntrySet<K, V> es = entrySetView;
      return es != null ? es : (entrySetView = new EntrySet<K, V>(this));
    }

    @Override
    public NavigableSet<K> descendingKeySet() {
      return descendingMap().navigableKeySet();
    }
  }
}
