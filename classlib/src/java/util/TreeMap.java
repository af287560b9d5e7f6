package java.util;

import java.util.function.BiConsumer;
import java.util.function.BiFunction;

/**
 * A sorted map over a red-black tree: keys in the comparator's order, or their natural order.
 *
 * <p>Removing a node with two children moves its successor's key and value into it and unlinks
 * the successor's node, so an entry held across such a removal shows its successor, as java's
 * does. Range views ({@link NavSubMap}) share the tree and check their bounds on every access.
 */
public class TreeMap<K, V> extends AbstractMap<K, V>
    implements NavigableMap<K, V>, Cloneable, java.io.Serializable {
  /** The order of entries by their keys' natural order, for the entry set's spliterator. */
  private static final Comparator<Map.Entry<Object, Object>> NATURAL_ENTRY_ORDER =
      new Comparator<Map.Entry<Object, Object>>() {
        @Override
        @SuppressWarnings("unchecked")
        public int compare(Map.Entry<Object, Object> a, Map.Entry<Object, Object> b) {
          return ((Comparable<Object>) a.getKey()).compareTo(b.getKey());
        }
      };

  private static final long serialVersionUID = 919286545866124006L;

  private final Comparator<? super K> comparator;

  private transient Node<K, V> root;

  private transient int size;

  transient int modCount;

  private transient EntrySet entrySet;

  private transient KeySet<K> navigableKeySet;

  private transient NavigableMap<K, V> descendingMap;

  public TreeMap() {
    comparator = null;
  }

  public TreeMap(Comparator<? super K> comparator) {
    this.comparator = comparator;
  }

  public TreeMap(Map<? extends K, ? extends V> m) {
    comparator = null;
    putAll(m);
  }

  public TreeMap(SortedMap<K, ? extends V> m) {
    comparator = m.comparator();
    putAll(m);
  }

  // ---- Tree nodes

  /** A node of the tree; it is also the map's entry, whose value can be set. */
  static final class Node<K, V> implements Map.Entry<K, V> {
    K key;
    V value;
    Node<K, V> left;
    Node<K, V> right;
    Node<K, V> parent;
    boolean black = true;

    Node(K key, V value, Node<K, V> parent) {
      this.key = key;
      this.value = value;
      this.parent = parent;
    }

    @Override
    public K getKey() {
      return key;
    }

    @Override
    public V getValue() {
      return value;
    }

    @Override
    public V setValue(V value) {
      V old = this.value;
      this.value = value;
      return old;
    }

    @Override
    public boolean equals(Object o) {
      return AbstractMap.entryEquals(key, value, o);
    }

    @Override
    public int hashCode() {
      return AbstractMap.entryHash(key, value);
    }

    @Override
    public String toString() {
      return key + "=" + value;
    }
  }

  @SuppressWarnings("unchecked")
  final int compare(Object a, Object b) {
    return comparator == null
        ? ((Comparable<Object>) a).compareTo(b)
        : comparator.compare((K) a, (K) b);
  }

  final Node<K, V> getNode(Object key) {
    if (comparator == null) {
      Objects.requireNonNull(key);
      @SuppressWarnings("unchecked")
      Comparable<Object> k = (Comparable<Object>) key;
      Node<K, V> p = root;
      while (p != null) {
        int c = k.compareTo(p.key);
        if (c < 0) {
          p = p.left;
        } else if (c > 0) {
          p = p.right;
        } else {
          return p;
        }
      }
      return null;
    }
    Node<K, V> p = root;
    while (p != null) {
      int c = compare(key, p.key);
      if (c < 0) {
        p = p.left;
      } else if (c > 0) {
        p = p.right;
      } else {
        return p;
      }
    }
    return null;
  }

  final Node<K, V> firstNode() {
    Node<K, V> p = root;
    if (p != null) {
      while (p.left != null) {
        p = p.left;
      }
    }
    return p;
  }

  final Node<K, V> lastNode() {
    Node<K, V> p = root;
    if (p != null) {
      while (p.right != null) {
        p = p.right;
      }
    }
    return p;
  }

  /** The least node whose key is above {@code key}, or equal to it when inclusive. */
  final Node<K, V> ceilingNode(Object key, boolean inclusive) {
    Node<K, V> p = root;
    Node<K, V> best = null;
    while (p != null) {
      int c = compare(key, p.key);
      if (c == 0 && inclusive) {
        return p;
      }
      if (c < 0) {
        best = p;
        p = p.left;
      } else {
        p = p.right;
      }
    }
    return best;
  }

  /** The greatest node whose key is below {@code key}, or equal to it when inclusive. */
  final Node<K, V> floorNode(Object key, boolean inclusive) {
    Node<K, V> p = root;
    Node<K, V> best = null;
    while (p != null) {
      int c = compare(key, p.key);
      if (c == 0 && inclusive) {
        return p;
      }
      if (c > 0) {
        best = p;
        p = p.right;
      } else {
        p = p.left;
      }
    }
    return best;
  }

  static <K, V> Node<K, V> successor(Node<K, V> t) {
    if (t == null) {
      return null;
    }
    if (t.right != null) {
      Node<K, V> p = t.right;
      while (p.left != null) {
        p = p.left;
      }
      return p;
    }
    Node<K, V> ch = t;
    Node<K, V> p = t.parent;
    while (p != null && ch == p.right) {
      ch = p;
      p = p.parent;
    }
    return p;
  }

  static <K, V> Node<K, V> predecessor(Node<K, V> t) {
    if (t == null) {
      return null;
    }
    if (t.left != null) {
      Node<K, V> p = t.left;
      while (p.right != null) {
        p = p.right;
      }
      return p;
    }
    Node<K, V> ch = t;
    Node<K, V> p = t.parent;
    while (p != null && ch == p.left) {
      ch = p;
      p = p.parent;
    }
    return p;
  }

  private static boolean isBlack(Node<?, ?> n) {
    return n == null || n.black;
  }

  private void rotateLeft(Node<K, V> x) {
    Node<K, V> y = x.right;
    x.right = y.left;
    if (y.left != null) {
      y.left.parent = x;
    }
    y.parent = x.parent;
    if (x.parent == null) {
      root = y;
    } else if (x == x.parent.left) {
      x.parent.left = y;
    } else {
      x.parent.right = y;
    }
    y.left = x;
    x.parent = y;
  }

  private void rotateRight(Node<K, V> x) {
    Node<K, V> y = x.left;
    x.left = y.right;
    if (y.right != null) {
      y.right.parent = x;
    }
    y.parent = x.parent;
    if (x.parent == null) {
      root = y;
    } else if (x == x.parent.right) {
      x.parent.right = y;
    } else {
      x.parent.left = y;
    }
    y.right = x;
    x.parent = y;
  }

  private void fixAfterInsert(Node<K, V> x) {
    x.black = false;
    while (x != root && !x.parent.black) {
      Node<K, V> p = x.parent;
      Node<K, V> g = p.parent;
      if (p == g.left) {
        Node<K, V> u = g.right;
        if (!isBlack(u)) {
          p.black = true;
          u.black = true;
          g.black = false;
          x = g;
        } else {
          if (x == p.right) {
            x = p;
            rotateLeft(x);
            p = x.parent;
          }
          p.black = true;
          g.black = false;
          rotateRight(g);
        }
      } else {
        Node<K, V> u = g.left;
        if (!isBlack(u)) {
          p.black = true;
          u.black = true;
          g.black = false;
          x = g;
        } else {
          if (x == p.left) {
            x = p;
            rotateRight(x);
            p = x.parent;
          }
          p.black = true;
          g.black = false;
          rotateLeft(g);
        }
      }
    }
    root.black = true;
  }

  /** Unlinks {@code p}; with two children its successor's contents move into it first. */
  final void deleteNode(Node<K, V> p) {
    modCount++;
    size--;
    if (p.left != null && p.right != null) {
      Node<K, V> s = successor(p);
      p.key = s.key;
      p.value = s.value;
      p = s;
    }
    Node<K, V> child = p.left != null ? p.left : p.right;
    if (child != null) {
      child.parent = p.parent;
      if (p.parent == null) {
        root = child;
      } else if (p == p.parent.left) {
        p.parent.left = child;
      } else {
        p.parent.right = child;
      }
      p.left = p.right = p.parent = null;
      if (p.black) {
        fixAfterDelete(child);
      }
    } else if (p.parent == null) {
      root = null;
    } else {
      // The node stands in for the missing child while the tree is rebalanced.
      if (p.black) {
        fixAfterDelete(p);
      }
      if (p.parent != null) {
        if (p == p.parent.left) {
          p.parent.left = null;
        } else if (p == p.parent.right) {
          p.parent.right = null;
        }
        p.parent = null;
      }
    }
  }

  private void fixAfterDelete(Node<K, V> x) {
    while (x != root && isBlack(x)) {
      Node<K, V> p = x.parent;
      if (x == p.left) {
        Node<K, V> w = p.right;
        if (!isBlack(w)) {
          w.black = true;
          p.black = false;
          rotateLeft(p);
          w = p.right;
        }
        if (isBlack(w.left) && isBlack(w.right)) {
          w.black = false;
          x = p;
        } else {
          if (isBlack(w.right)) {
            w.left.black = true;
            w.black = false;
            rotateRight(w);
            w = p.right;
          }
          w.black = p.black;
          p.black = true;
          if (w.right != null) {
            w.right.black = true;
          }
          rotateLeft(p);
          x = root;
        }
      } else {
        Node<K, V> w = p.left;
        if (!isBlack(w)) {
          w.black = true;
          p.black = false;
          rotateRight(p);
          w = p.left;
        }
        if (isBlack(w.left) && isBlack(w.right)) {
          w.black = false;
          x = p;
        } else {
          if (isBlack(w.left)) {
            w.right.black = true;
            w.black = false;
            rotateLeft(w);
            w = p.left;
          }
          w.black = p.black;
          p.black = true;
          if (w.left != null) {
            w.left.black = true;
          }
          rotateRight(p);
          x = root;
        }
      }
    }
    x.black = true;
  }

  static <K, V> Map.Entry<K, V> export(Node<K, V> e) {
    return e == null ? null : new AbstractMap.SimpleImmutableEntry<K, V>(e.key, e.value);
  }

  static <K> K keyOrNull(Node<K, ?> e) {
    return e == null ? null : e.key;
  }

  static <K> K keyOrThrow(Node<K, ?> e) {
    if (e == null) {
      throw new NoSuchElementException();
    }
    return e.key;
  }

  // ---- Map

  @Override
  public int size() {
    return size;
  }

  @Override
  public boolean containsKey(Object key) {
    return getNode(key) != null;
  }

  @Override
  public boolean containsValue(Object value) {
    for (Node<K, V> e = firstNode(); e != null; e = successor(e)) {
      if (Objects.equals(value, e.value)) {
        return true;
      }
    }
    return false;
  }

  @Override
  public V get(Object key) {
    Node<K, V> p = getNode(key);
    return p == null ? null : p.value;
  }

  @Override
  public Comparator<? super K> comparator() {
    return comparator;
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
  public void putAll(Map<? extends K, ? extends V> map) {
    for (Map.Entry<? extends K, ? extends V> e : map.entrySet()) {
      put(e.getKey(), e.getValue());
    }
  }

  @Override
  public V put(K key, V value) {
    Node<K, V> t = root;
    if (t == null) {
      compare(key, key); // refuses null and keys the order cannot compare
      root = new Node<>(key, value, null);
      size = 1;
      modCount++;
      return null;
    }
    if (comparator == null) {
      Objects.requireNonNull(key);
    }
    Node<K, V> parent;
    int c;
    do {
      parent = t;
      c = compare(key, t.key);
      if (c < 0) {
        t = t.left;
      } else if (c > 0) {
        t = t.right;
      } else {
        return t.setValue(value);
      }
    } while (t != null);
    Node<K, V> e = new Node<>(key, value, parent);
    if (c < 0) {
      parent.left = e;
    } else {
      parent.right = e;
    }
    fixAfterInsert(e);
    size++;
    modCount++;
    return null;
  }

  @Override
  public V remove(Object key) {
    Node<K, V> p = getNode(key);
    if (p == null) {
      return null;
    }
    V old = p.value;
    deleteNode(p);
    return old;
  }

  @Override
  public void clear() {
    modCount++;
    size = 0;
    root = null;
  }

  @Override
  public Object clone() {
    TreeMap<?, ?> clone;
    try {
      clone = (TreeMap<?, ?>) super.clone();
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
    clone.root = null;
    clone.size = 0;
    clone.modCount = 0;
    clone.entrySet = null;
    clone.navigableKeySet = null;
    clone.descendingMap = null;
    @SuppressWarnings("unchecked")
    TreeMap<K, V> copy = (TreeMap<K, V>) clone;
    for (Node<K, V> e = firstNode(); e != null; e = successor(e)) {
      copy.put(e.key, e.value);
    }
    return clone;
  }

  @Override
  public boolean replace(K key, V oldValue, V newValue) {
    Node<K, V> p = getNode(key);
    if (p != null && Objects.equals(oldValue, p.value)) {
      p.value = newValue;
      return true;
    }
    return false;
  }

  @Override
  public V replace(K key, V value) {
    Node<K, V> p = getNode(key);
    if (p != null) {
      return p.setValue(value);
    }
    return null;
  }

  @Override
  public void forEach(BiConsumer<? super K, ? super V> action) {
    Objects.requireNonNull(action);
    int expected = modCount;
    for (Node<K, V> e = firstNode(); e != null; e = successor(e)) {
      action.accept(e.key, e.value);
      if (expected != modCount) {
        throw new ConcurrentModificationException();
      }
    }
  }

  @Override
  public void replaceAll(BiFunction<? super K, ? super V, ? extends V> function) {
    Objects.requireNonNull(function);
    int expected = modCount;
    for (Node<K, V> e = firstNode(); e != null; e = successor(e)) {
      e.value = function.apply(e.key, e.value);
      if (expected != modCount) {
        throw new ConcurrentModificationException();
      }
    }
  }

  // ---- Navigation

  @Override
  public Map.Entry<K, V> firstEntry() {
    return export(firstNode());
  }

  @Override
  public Map.Entry<K, V> lastEntry() {
    return export(lastNode());
  }

  @Override
  public Map.Entry<K, V> pollFirstEntry() {
    Node<K, V> p = firstNode();
    Map.Entry<K, V> result = export(p);
    if (p != null) {
      deleteNode(p);
    }
    return result;
  }

  @Override
  public Map.Entry<K, V> pollLastEntry() {
    Node<K, V> p = lastNode();
    Map.Entry<K, V> result = export(p);
    if (p != null) {
      deleteNode(p);
    }
    return result;
  }

  @Override
  public Map.Entry<K, V> lowerEntry(K key) {
    return export(floorNode(key, false));
  }

  @Override
  public K lowerKey(K key) {
    return keyOrNull(floorNode(key, false));
  }

  @Override
  public Map.Entry<K, V> floorEntry(K key) {
    return export(floorNode(key, true));
  }

  @Override
  public K floorKey(K key) {
    return keyOrNull(floorNode(key, true));
  }

  @Override
  public Map.Entry<K, V> ceilingEntry(K key) {
    return export(ceilingNode(key, true));
  }

  @Override
  public K ceilingKey(K key) {
    return keyOrNull(ceilingNode(key, true));
  }

  @Override
  public Map.Entry<K, V> higherEntry(K key) {
    return export(ceilingNode(key, false));
  }

  @Override
  public K higherKey(K key) {
    return keyOrNull(ceilingNode(key, false));
  }

  // ---- Views

  @Override
  public Set<K> keySet() {
    return navigableKeySet();
  }

  @Override
  public NavigableSet<K> navigableKeySet() {
    KeySet<K> ks = navigableKeySet;
    return ks != null ? ks : (navigableKeySet = new KeySet<K>(this));
  }

  @Override
  public NavigableSet<K> descendingKeySet() {
    return descendingMap().navigableKeySet();
  }

  @Override
  public Collection<V> values() {
    Collection<V> vs = values;
    if (vs == null) {
      vs =
          new AbstractCollection<V>() {
            @Override
            public Iterator<V> iterator() {
              return new ValueIterator<K, V>(TreeMap.this, firstNode(), null, false, false);
            }

            @Override
            public Spliterator<V> spliterator() {
              return Spliterators.exact(this, Spliterator.SIZED | Spliterator.ORDERED, null);
            }

            @Override
            public int size() {
              return size;
            }

            @Override
            public boolean contains(Object o) {
              return containsValue(o);
            }

            @Override
            public boolean remove(Object o) {
              for (Node<K, V> e = firstNode(); e != null; e = successor(e)) {
                if (Objects.equals(e.value, o)) {
                  deleteNode(e);
                  return true;
                }
              }
              return false;
            }

            @Override
            public void clear() {
              TreeMap.this.clear();
            }
          };
      values = vs;
    }
    return vs;
  }

  @Override
  public Set<Map.Entry<K, V>> entrySet() {
    EntrySet es = entrySet;
    return es != null ? es : (entrySet = new EntrySet());
  }

  private final class EntrySet extends AbstractSet<Map.Entry<K, V>> {
    @Override
    @SuppressWarnings("unchecked")
    public Spliterator<Map.Entry<K, V>> spliterator() {
      Comparator<? super K> keys = comparator();
      Comparator<Map.Entry<K, V>> order = keys != null ? Map.Entry.<K, V>comparingByKey(keys)
          : (Comparator<Map.Entry<K, V>>) (Comparator<?>) NATURAL_ENTRY_ORDER;
      return Spliterators.exact(this, Spliterator.SIZED | Spliterator.DISTINCT
          | Spliterator.SORTED | Spliterator.ORDERED, order);
    }

    @Override
    public Iterator<Map.Entry<K, V>> iterator() {
      return new EntryIterator<K, V>(TreeMap.this, firstNode(), null, false, false);
    }

    @Override
    public boolean contains(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Map.Entry<?, ?> entry = (Map.Entry<?, ?>) o;
      Node<K, V> p = getNode(entry.getKey());
      return p != null && Objects.equals(p.value, entry.getValue());
    }

    @Override
    public boolean remove(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Map.Entry<?, ?> entry = (Map.Entry<?, ?>) o;
      Node<K, V> p = getNode(entry.getKey());
      if (p != null && Objects.equals(p.value, entry.getValue())) {
        deleteNode(p);
        return true;
      }
      return false;
    }

    @Override
    public int size() {
      return size;
    }

    @Override
    public void clear() {
      TreeMap.this.clear();
    }
  }

  @Override
  public NavigableMap<K, V> descendingMap() {
    NavigableMap<K, V> d = descendingMap;
    return d != null
        ? d
        : (descendingMap = new NavSubMap<K, V>(this, true, null, true, true, null, true, true));
  }

  @Override
  public NavigableMap<K, V> subMap(
      K fromKey, boolean fromInclusive, K toKey, boolean toInclusive) {
    return new NavSubMap<K, V>(
        this, false, fromKey, fromInclusive, false, toKey, toInclusive, false);
  }

  @Override
  public NavigableMap<K, V> headMap(K toKey, boolean inclusive) {
    return new NavSubMap<K, V>(this, true, null, true, false, toKey, inclusive, false);
  }

  @Override
  public NavigableMap<K, V> tailMap(K fromKey, boolean inclusive) {
    return new NavSubMap<K, V>(this, false, fromKey, inclusive, true, null, true, false);
  }

  @Override
  public SortedMap<K, V> subMap(K fromKey, K toKey) {
    return subMap(fromKey, true, toKey, false);
  }

  @Override
  public SortedMap<K, V> headMap(K toKey) {
    return headMap(toKey, false);
  }

  @Override
  public SortedMap<K, V> tailMap(K fromKey) {
    return tailMap(fromKey, true);
  }

  // ---- Iterators

  /**
   * Walks the tree from {@code next} in either direction and stops at the node holding the
   * fence key (compared by reference, since a removal may move a key into another node).
   */
  abstract static class TreeIterator<K, V, T> implements Iterator<T> {
    final TreeMap<K, V> map;
    final boolean descending;
    final boolean fenced;
    final Object fenceKey;
    Node<K, V> next;
    Node<K, V> lastReturned;
    int expectedModCount;

    TreeIterator(
        TreeMap<K, V> map, Node<K, V> first, Node<K, V> fence, boolean fenced, boolean descending) {
      this.map = map;
      this.descending = descending;
      this.fenced = fenced && fence != null;
      this.fenceKey = fence == null ? null : fence.key;
      this.next = first;
      this.expectedModCount = map.modCount;
    }

    @Override
    public final boolean hasNext() {
      return next != null && !(fenced && next.key == fenceKey);
    }

    final Node<K, V> nextNode() {
      Node<K, V> e = next;
      if (e == null || (fenced && e.key == fenceKey)) {
        throw new NoSuchElementException();
      }
      if (map.modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      next = descending ? predecessor(e) : successor(e);
      lastReturned = e;
      return e;
    }

    @Override
    public final void remove() {
      if (lastReturned == null) {
        throw new IllegalStateException();
      }
      if (map.modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      // Going up, the successor's contents move into the returned node: it is the next one.
      if (!descending && lastReturned.left != null && lastReturned.right != null) {
        next = lastReturned;
      }
      map.deleteNode(lastReturned);
      expectedModCount = map.modCount;
      lastReturned = null;
    }
  }

  static final class EntryIterator<K, V> extends TreeIterator<K, V, Map.Entry<K, V>> {
    EntryIterator(
        TreeMap<K, V> map, Node<K, V> first, Node<K, V> fence, boolean fenced, boolean desc) {
      super(map, first, fence, fenced, desc);
    }

    @Override
    public Map.Entry<K, V> next() {
      return nextNode();
    }
  }

  static final class KeyIterator<K, V> extends TreeIterator<K, V, K> {
    KeyIterator(
        TreeMap<K, V> map, Node<K, V> first, Node<K, V> fence, boolean fenced, boolean desc) {
      super(map, first, fence, fenced, desc);
    }

    @Override
    public K next() {
      return nextNode().key;
    }
  }

  static final class ValueIterator<K, V> extends TreeIterator<K, V, V> {
    ValueIterator(
        TreeMap<K, V> map, Node<K, V> first, Node<K, V> fence, boolean fenced, boolean desc) {
      super(map, first, fence, fenced, desc);
    }

    @Override
    public V next() {
      return nextNode().value;
    }
  }

  // ---- Key sets

  /** The navigable key set of a TreeMap or of one of its range views. */
  static final class KeySet<E> extends AbstractSet<E> implements NavigableSet<E> {
    private final NavigableMap<E, ?> m;

    KeySet(NavigableMap<E, ?> m) {
      this.m = m;
    }

    @Override
    public Spliterator<E> spliterator() {
      // The whole tree's keys are sized; a range's are not; a descending view is not sorted.
      if (m instanceof TreeMap) {
        return Spliterators.exact(this, Spliterator.SIZED | Spliterator.DISTINCT
            | Spliterator.SORTED | Spliterator.ORDERED, comparator());
      }
      NavSubMap<E, ?> sub = (NavSubMap<E, ?>) m;
      if (sub.descending) {
        int whole = sub.fromStart && sub.toEnd ? Spliterator.SIZED : 0;
        return Spliterators.exact(this, whole | Spliterator.DISTINCT | Spliterator.ORDERED, null);
      }
      return Spliterators.exact(this, Spliterator.DISTINCT | Spliterator.SORTED
          | Spliterator.ORDERED, comparator());
    }

    @Override
    public Iterator<E> iterator() {
      if (m instanceof TreeMap) {
        return keys((TreeMap<E, ?>) m, false);
      }
      return ((NavSubMap<E, ?>) m).keyIterator();
    }

    private static <E, V> Iterator<E> keys(TreeMap<E, V> t, boolean desc) {
      return new KeyIterator<E, V>(t, desc ? t.lastNode() : t.firstNode(), null, false, desc);
    }

    @Override
    public Iterator<E> descendingIterator() {
      if (m instanceof TreeMap) {
        return keys((TreeMap<E, ?>) m, true);
      }
      return ((NavSubMap<E, ?>) m).descendingKeyIterator();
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
    public void clear() {
      m.clear();
    }

    @Override
    public E lower(E e) {
      return m.lowerKey(e);
    }

    @Override
    public E floor(E e) {
      return m.floorKey(e);
    }

    @Override
    public E ceiling(E e) {
      return m.ceilingKey(e);
    }

    @Override
    public E higher(E e) {
      return m.higherKey(e);
    }

    @Override
    public E first() {
      return m.firstKey();
    }

    @Override
    public E last() {
      return m.lastKey();
    }

    @Override
    public Comparator<? super E> comparator() {
      return m.comparator();
    }

    @Override
    public E pollFirst() {
      Map.Entry<E, ?> e = m.pollFirstEntry();
      return e == null ? null : e.getKey();
    }

    @Override
    public E pollLast() {
      Map.Entry<E, ?> e = m.pollLastEntry();
      return e == null ? null : e.getKey();
    }

    @Override
    public boolean remove(Object o) {
      int before = size();
      m.remove(o);
      return size() != before;
    }

    @Override
    public NavigableSet<E> subSet(
        E fromElement, boolean fromInclusive, E toElement, boolean toInclusive) {
      return new KeySet<E>(m.subMap(fromElement, fromInclusive, toElement, toInclusive));
    }

    @Override
    public NavigableSet<E> headSet(E toElement, boolean inclusive) {
      return new KeySet<E>(m.headMap(toElement, inclusive));
    }

    @Override
    public NavigableSet<E> tailSet(E fromElement, boolean inclusive) {
      return new KeySet<E>(m.tailMap(fromElement, inclusive));
    }

    @Override
    public SortedSet<E> subSet(E fromElement, E toElement) {
      return subSet(fromElement, true, toElement, false);
    }

    @Override
    public SortedSet<E> headSet(E toElement) {
      return headSet(toElement, false);
    }

    @Override
    public SortedSet<E> tailSet(E fromElement) {
      return tailSet(fromElement, true);
    }

    @Override
    public NavigableSet<E> descendingSet() {
      return new KeySet<E>(m.descendingMap());
    }
  }

  // ---- Range views

  /**
   * A view of the keys between two bounds, each absent, inclusive or exclusive, in ascending or
   * descending order. The "abs" searches answer in the tree's own order within the bounds.
   */
  static final class NavSubMap<K, V> extends AbstractMap<K, V>
      implements NavigableMap<K, V>, java.io.Serializable {
    private static final long serialVersionUID = -6520786458950516097L;

    final TreeMap<K, V> m;
    final boolean fromStart;
    final boolean toEnd;
    final K lo;
    final K hi;
    final boolean loInclusive;
    final boolean hiInclusive;
    final boolean descending;
    private transient KeySet<K> keySetView;
    private transient Set<Map.Entry<K, V>> entrySetView;

    NavSubMap(
        TreeMap<K, V> m,
        boolean fromStart,
        K lo,
        boolean loInclusive,
        boolean toEnd,
        K hi,
        boolean hiInclusive,
        boolean descending) {
      if (!fromStart && !toEnd) {
        if (m.compare(lo, hi) > 0) {
          throw new IllegalArgumentException("fromKey > toKey");
        }
      } else {
        // Refuses null and keys the order cannot compare.
        if (!fromStart) {
          m.compare(lo, lo);
        }
        if (!toEnd) {
          m.compare(hi, hi);
        }
      }
      this.m = m;
      this.fromStart = fromStart;
      this.lo = lo;
      this.loInclusive = loInclusive;
      this.toEnd = toEnd;
      this.hi = hi;
      this.hiInclusive = hiInclusive;
      this.descending = descending;
    }

    boolean tooLow(Object key) {
      if (!fromStart) {
        int c = m.compare(key, lo);
        return c < 0 || (c == 0 && !loInclusive);
      }
      return false;
    }

    boolean tooHigh(Object key) {
      if (!toEnd) {
        int c = m.compare(key, hi);
        return c > 0 || (c == 0 && !hiInclusive);
      }
      return false;
    }

    boolean inRange(Object key) {
      return !tooLow(key) && !tooHigh(key);
    }

    private boolean inClosedRange(Object key) {
      return (fromStart || m.compare(key, lo) >= 0) && (toEnd || m.compare(hi, key) >= 0);
    }

    private boolean inRange(Object key, boolean inclusive) {
      return inclusive ? inRange(key) : inClosedRange(key);
    }

    private Node<K, V> absLowest() {
      Node<K, V> e = fromStart ? m.firstNode() : m.ceilingNode(lo, loInclusive);
      return (e == null || tooHigh(e.key)) ? null : e;
    }

    private Node<K, V> absHighest() {
      Node<K, V> e = toEnd ? m.lastNode() : m.floorNode(hi, hiInclusive);
      return (e == null || tooLow(e.key)) ? null : e;
    }

    private Node<K, V> absCeiling(Object key, boolean inclusive) {
      if (tooLow(key)) {
        return absLowest();
      }
      Node<K, V> e = m.ceilingNode(key, inclusive);
      return (e == null || tooHigh(e.key)) ? null : e;
    }

    private Node<K, V> absFloor(Object key, boolean inclusive) {
      if (tooHigh(key)) {
        return absHighest();
      }
      Node<K, V> e = m.floorNode(key, inclusive);
      return (e == null || tooLow(e.key)) ? null : e;
    }

    /** The first node above the range in the tree's order, where an ascending walk stops. */
    private Node<K, V> absHighFence() {
      return toEnd ? null : m.ceilingNode(hi, !hiInclusive);
    }

    /** The first node below the range, where a descending walk stops. */
    private Node<K, V> absLowFence() {
      return fromStart ? null : m.floorNode(lo, !loInclusive);
    }

    private Node<K, V> first() {
      return descending ? absHighest() : absLowest();
    }

    private Node<K, V> last() {
      return descending ? absLowest() : absHighest();
    }

    /** Nodes above (or, when {@code up} is false, below) the key in this view's order. */
    private Node<K, V> step(Object key, boolean up, boolean inclusive) {
      return up != descending ? absCeiling(key, inclusive) : absFloor(key, inclusive);
    }

    Iterator<K> keyIterator() {
      return descending
          ? new KeyIterator<K, V>(m, absHighest(), absLowFence(), true, true)
          : new KeyIterator<K, V>(m, absLowest(), absHighFence(), true, false);
    }

    Iterator<K> descendingKeyIterator() {
      return descending
          ? new KeyIterator<K, V>(m, absLowest(), absHighFence(), true, false)
          : new KeyIterator<K, V>(m, absHighest(), absLowFence(), true, true);
    }

    Iterator<Map.Entry<K, V>> entryIterator() {
      return descending
          ? new EntryIterator<K, V>(m, absHighest(), absLowFence(), true, true)
          : new EntryIterator<K, V>(m, absLowest(), absHighFence(), true, false);
    }

    @Override
    public boolean containsKey(Object key) {
      return inRange(key) && m.containsKey(key);
    }

    @Override
    public V get(Object key) {
      return !inRange(key) ? null : m.get(key);
    }

    @Override
    public V put(K key, V value) {
      if (!inRange(key)) {
        throw new IllegalArgumentException("key out of range");
      }
      return m.put(key, value);
    }

    @Override
    public V remove(Object key) {
      return !inRange(key) ? null : m.remove(key);
    }

    @Override
    public int size() {
      if (fromStart && toEnd) {
        return m.size();
      }
      int n = 0;
      for (Iterator<Map.Entry<K, V>> it = entryIterator(); it.hasNext(); it.next()) {
        n++;
      }
      return n;
    }

    @Override
    public boolean isEmpty() {
      return (fromStart && toEnd) ? m.isEmpty() : absLowest() == null;
    }

    @Override
    public Comparator<? super K> comparator() {
      return descending ? Collections.reverseOrder(m.comparator()) : m.comparator();
    }

    @Override
    public K firstKey() {
      return keyOrThrow(first());
    }

    @Override
    public K lastKey() {
      return keyOrThrow(last());
    }

    @Override
    public Map.Entry<K, V> firstEntry() {
      return export(first());
    }

    @Override
    public Map.Entry<K, V> lastEntry() {
      return export(last());
    }

    @Override
    public Map.Entry<K, V> pollFirstEntry() {
      Node<K, V> e = first();
      Map.Entry<K, V> result = export(e);
      if (e != null) {
        m.deleteNode(e);
      }
      return result;
    }

    @Override
    public Map.Entry<K, V> pollLastEntry() {
      Node<K, V> e = last();
      Map.Entry<K, V> result = export(e);
      if (e != null) {
        m.deleteNode(e);
      }
      return result;
    }

    @Override
    public Map.Entry<K, V> lowerEntry(K key) {
      return export(step(key, false, false));
    }

    @Override
    public K lowerKey(K key) {
      return keyOrNull(step(key, false, false));
    }

    @Override
    public Map.Entry<K, V> floorEntry(K key) {
      return export(step(key, false, true));
    }

    @Override
    public K floorKey(K key) {
      return keyOrNull(step(key, false, true));
    }

    @Override
    public Map.Entry<K, V> ceilingEntry(K key) {
      return export(step(key, true, true));
    }

    @Override
    public K ceilingKey(K key) {
      return keyOrNull(step(key, true, true));
    }

    @Override
    public Map.Entry<K, V> higherEntry(K key) {
      return export(step(key, true, false));
    }

    @Override
    public K higherKey(K key) {
      return keyOrNull(step(key, true, false));
    }

    @Override
    public Set<K> keySet() {
      return navigableKeySet();
    }

    @Override
    public NavigableSet<K> navigableKeySet() {
      KeySet<K> ks = keySetView;
      return ks != null ? ks : (keySetView = new KeySet<K>(this));
    }

    @Override
    public NavigableSet<K> descendingKeySet() {
      return descendingMap().navigableKeySet();
    }

    @Override
    public Set<Map.Entry<K, V>> entrySet() {
      Set<Map.Entry<K, V>> es = entrySetView;
      if (es == null) {
        es =
            new AbstractSet<Map.Entry<K, V>>() {
              @Override
              public Iterator<Map.Entry<K, V>> iterator() {
                return entryIterator();
              }

              @Override
              public int size() {
                return NavSubMap.this.size();
              }

              @Override
              public boolean isEmpty() {
                return NavSubMap.this.isEmpty();
              }

              @Override
              public boolean contains(Object o) {
                return node(o) != null;
              }

              @Override
              public boolean remove(Object o) {
                Node<K, V> p = node(o);
                if (p == null) {
                  return false;
                }
                m.deleteNode(p);
                return true;
              }

              private Node<K, V> node(Object o) {
                if (!(o instanceof Map.Entry)) {
                  return null;
                }
                Map.Entry<?, ?> entry = (Map.Entry<?, ?>) o;
                Object key = entry.getKey();
                if (!inRange(key)) {
                  return null;
                }
                Node<K, V> p = m.getNode(key);
                return p != null && Objects.equals(p.value, entry.getValue()) ? p : null;
              }
            };
        entrySetView = es;
      }
      return es;
    }

    @Override
    public NavigableMap<K, V> descendingMap() {
      return new NavSubMap<K, V>(
          m, fromStart, lo, loInclusive, toEnd, hi, hiInclusive, !descending);
    }

    @Override
    public NavigableMap<K, V> subMap(
        K fromKey, boolean fromInclusive, K toKey, boolean toInclusive) {
      if (!inRange(fromKey, fromInclusive)) {
        throw new IllegalArgumentException("fromKey out of range");
      }
      if (!inRange(toKey, toInclusive)) {
        throw new IllegalArgumentException("toKey out of range");
      }
      return descending
          ? new NavSubMap<K, V>(m, false, toKey, toInclusive, false, fromKey, fromInclusive, true)
          : new NavSubMap<K, V>(
              m, false, fromKey, fromInclusive, false, toKey, toInclusive, false);
    }

    @Override
    public NavigableMap<K, V> headMap(K toKey, boolean inclusive) {
      if (!inRange(toKey, inclusive)) {
        throw new IllegalArgumentException("toKey out of range");
      }
      return descending
          ? new NavSubMap<K, V>(m, false, toKey, inclusive, toEnd, hi, hiInclusive, true)
          : new NavSubMap<K, V>(m, fromStart, lo, loInclusive, false, toKey, inclusive, false);
    }

    @Override
    public NavigableMap<K, V> tailMap(K fromKey, boolean inclusive) {
      if (!inRange(fromKey, inclusive)) {
        throw new IllegalArgumentException("fromKey out of range");
      }
      return descending
          ? new NavSubMap<K, V>(m, fromStart, lo, loInclusive, false, fromKey, inclusive, true)
          : new NavSubMap<K, V>(m, false, fromKey, inclusive, toEnd, hi, hiInclusive, false);
    }

    @Override
    public SortedMap<K, V> subMap(K fromKey, K toKey) {
      return subMap(fromKey, true, toKey, false);
    }

    @Override
    public SortedMap<K, V> headMap(K toKey) {
      return headMap(toKey, false);
    }

    @Override
    public SortedMap<K, V> tailMap(K fromKey) {
      return tailMap(fromKey, true);
    }
  }
}
