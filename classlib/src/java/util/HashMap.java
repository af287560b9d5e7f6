package java.util;

import java.util.function.BiConsumer;
import java.util.function.BiFunction;
import java.util.function.Consumer;
import java.util.function.Function;

/**
 * A hash table of keys to values. Buckets are a power of two in number; a key's bucket is its
 * hash code with the high half folded into the low half, masked. put adds a new key at the end
 * of its bucket's chain, the compute and merge family at its head; a table that grows splits
 * each chain in order, so iteration visits buckets in index order and each chain in chain
 * order. A chain that grows past LONG_CHAIN nodes in a table smaller than
 * LONG_CHAIN_MIN_CAPACITY doubles the table; in a larger table it becomes a tree bin: its
 * nodes also form a red-black tree ordered by hash (then by compareTo for keys of one
 * comparable class), whose root leads the bin's chain and whose new nodes follow their tree
 * parent in it. A tree bin split by a resize, or losing nodes, turns back into a plain chain
 * when it gets short. These rules fix the iteration order that programs see, as the
 * platform's HashMap gives it for the same operations.
 */
public class HashMap<K, V> extends AbstractMap<K, V>
    implements Map<K, V>, Cloneable, java.io.Serializable {
  static final int DEFAULT_INITIAL_CAPACITY = 16;
  static final int MAXIMUM_CAPACITY = 1 << 30;
  static final float DEFAULT_LOAD_FACTOR = 0.75f;
  /**
   * A chain that already holds this many nodes when put adds a key to it may grow the table
   * (one fewer when the compute and merge family adds it).
   */
  static final int LONG_CHAIN = 8;
  /** Tables smaller than this grow when a chain gets long; larger ones make it a tree bin. */
  static final int LONG_CHAIN_MIN_CAPACITY = 64;
  /** A tree bin that a resize leaves with at most this many nodes becomes a chain. */
  static final int SHORT_TREE = 6;

  /** A key, its value, its folded hash and the next node of its bucket. */
  static class Node<K, V> implements Map.Entry<K, V> {
    final int hash;
    final K key;
    V value;
    Node<K, V> next;

    Node(int hash, K key, V value, Node<K, V> next) {
      this.hash = hash;
      this.key = key;
      this.value = value;
      this.next = next;
    }

    @Override
    public final K getKey() {
      return key;
    }

    @Override
    public final V getValue() {
      return value;
    }

    @Override
    public final String toString() {
      return key + "=" + value;
    }

    @Override
    public final int hashCode() {
      return Objects.hashCode(key) ^ Objects.hashCode(value);
    }

    @Override
    public final V setValue(V newValue) {
      V oldValue = value;
      value = newValue;
      return oldValue;
    }

    @Override
    public final boolean equals(Object o) {
      if (o == this) {
        return true;
      }
      if (o instanceof Map.Entry) {
        Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
        return Objects.equals(key, e.getKey()) && Objects.equals(value, e.getValue());
      }
      return false;
    }
  }

  static final int hash(Object key) {
    int h;
    return (key == null) ? 0 : (h = key.hashCode()) ^ (h >>> 16);
  }

  /** The smallest power of two at least cap (1 for 0, at most MAXIMUM_CAPACITY). */
  static final int tableSizeFor(int cap) {
    int n = -1 >>> Integer.numberOfLeadingZeros(cap - 1);
    return (n < 0) ? 1 : (n >= MAXIMUM_CAPACITY) ? MAXIMUM_CAPACITY : n + 1;
  }

  transient Node<K, V>[] table;
  transient Set<Map.Entry<K, V>> entrySet;
  transient int size;
  transient int modCount;
  int threshold;
  final float loadFactor;

  public HashMap(int initialCapacity, float loadFactor) {
    if (initialCapacity < 0) {
      throw new IllegalArgumentException("Illegal initial capacity: " + initialCapacity);
    }
    if (initialCapacity > MAXIMUM_CAPACITY) {
      initialCapacity = MAXIMUM_CAPACITY;
    }
    if (loadFactor <= 0 || Float.isNaN(loadFactor)) {
      throw new IllegalArgumentException("Illegal load factor: " + loadFactor);
    }
    this.loadFactor = loadFactor;
    this.threshold = tableSizeFor(initialCapacity);
  }

  public HashMap(int initialCapacity) {
    this(initialCapacity, DEFAULT_LOAD_FACTOR);
  }

  public HashMap() {
    this.loadFactor = DEFAULT_LOAD_FACTOR;
  }

  public HashMap(Map<? extends K, ? extends V> m) {
    this.loadFactor = DEFAULT_LOAD_FACTOR;
    putMapEntries(m);
  }

  final void putMapEntries(Map<? extends K, ? extends V> m) {
    int s = m.size();
    if (s > 0) {
      if (table == null) {
        float ft = ((float) s / loadFactor) + 1.0F;
        int t = ft < (float) MAXIMUM_CAPACITY ? (int) ft : MAXIMUM_CAPACITY;
        if (t > threshold) {
          threshold = tableSizeFor(t);
        }
      } else if (s > threshold) {
        resize();
      }
      for (Map.Entry<? extends K, ? extends V> e : m.entrySet()) {
        putVal(hash(e.getKey()), e.getKey(), e.getValue(), false);
      }
    }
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
  public V get(Object key) {
    Node<K, V> e = getNode(key);
    return e == null ? null : e.value;
  }

  final Node<K, V> getNode(Object key) {
    Node<K, V>[] tab = table;
    if (tab == null) {
      return null;
    }
    int hash = hash(key);
    return find(tab[(tab.length - 1) & hash], hash, key);
  }

  @Override
  public boolean containsKey(Object key) {
    return getNode(key) != null;
  }

  @Override
  public V put(K key, V value) {
    return putVal(hash(key), key, value, false);
  }

  final V putVal(int hash, K key, V value, boolean onlyIfAbsent) {
    Node<K, V>[] tab = table;
    if (tab == null || tab.length == 0) {
      tab = resize();
    }
    int i = (tab.length - 1) & hash;
    Node<K, V> p = tab[i];
    if (p == null) {
      tab[i] = newNode(hash, key, value);
    } else if (p instanceof TreeNode) {
      Node<K, V> e = ((TreeNode<K, V>) p).putTreeVal(this, tab, hash, key, value);
      if (e != null) {
        V oldValue = e.value;
        if (!onlyIfAbsent || oldValue == null) {
          e.value = value;
        }
        afterNodeAccess(e);
        return oldValue;
      }
    } else {
      for (int chain = 1; ; ++chain) {
        K k;
        if (p.hash == hash && ((k = p.key) == key || (key != null && key.equals(k)))) {
          V oldValue = p.value;
          if (!onlyIfAbsent || oldValue == null) {
            p.value = value;
          }
          afterNodeAccess(p);
          return oldValue;
        }
        if (p.next == null) {
          p.next = newNode(hash, key, value);
          if (chain >= LONG_CHAIN) {
            longChain(tab, hash);
          }
          break;
        }
        p = p.next;
      }
    }
    ++modCount;
    if (++size > threshold) {
      resize();
    }
    afterNodeInsertion();
    return null;
  }

  /** A new node of this map's kind; LinkedHashMap's nodes also join its order. */
  Node<K, V> newNode(int hash, K key, V value) {
    return newNode(hash, key, value, null);
  }

  Node<K, V> newNode(int hash, K key, V value, Node<K, V> next) {
    return new Node<>(hash, key, value, next);
  }

  /** The chain of hash in tab got long: a small table doubles, else the chain becomes a tree. */
  final void longChain(Node<K, V>[] tab, int hash) {
    if (tab.length < LONG_CHAIN_MIN_CAPACITY) {
      resize();
      return;
    }
    int index = (tab.length - 1) & hash;
    TreeNode<K, V> hd = null;
    TreeNode<K, V> tl = null;
    for (Node<K, V> e = tab[index]; e != null; e = e.next) {
      TreeNode<K, V> p = replacementTreeNode(e, null);
      if (tl == null) {
        hd = p;
      } else {
        p.prev = tl;
        tl.next = p;
      }
      tl = p;
    }
    if ((tab[index] = hd) != null) {
      hd.treeify(tab);
    }
  }

  /** A tree node of this map's kind; LinkedHashMap's also join its order. */
  TreeNode<K, V> newTreeNode(int hash, K key, V value, Node<K, V> next) {
    return new TreeNode<>(hash, key, value, next);
  }

  /** A tree node in place of p (LinkedHashMap keeps p's place in its order). */
  TreeNode<K, V> replacementTreeNode(Node<K, V> p, Node<K, V> next) {
    return new TreeNode<>(p.hash, p.key, p.value, next);
  }

  /** A plain node in place of the tree node p. */
  Node<K, V> replacementNode(Node<K, V> p, Node<K, V> next) {
    return new Node<>(p.hash, p.key, p.value, next);
  }

  /**
   * The table for a compute or merge step: a map past its threshold (the family adds keys
   * without growing) or without a table grows first.
   */
  final Node<K, V>[] tableForCompute() {
    Node<K, V>[] tab = table;
    if (size > threshold || tab == null || tab.length == 0) {
      tab = resize();
    }
    return tab;
  }

  /** The node of key in the bin that starts with first, or null. */
  static <K, V> Node<K, V> find(Node<K, V> first, int hash, Object key) {
    if (first instanceof TreeNode) {
      return ((TreeNode<K, V>) first).getTreeNode(hash, key);
    }
    for (Node<K, V> e = first; e != null; e = e.next) {
      K k;
      if (e.hash == hash && ((k = e.key) == key || (key != null && key.equals(k)))) {
        return e;
      }
    }
    return null;
  }

  /**
   * Adds a key of the compute and merge family at the head of its chain; the table grows only
   * at the family's next step (or put's next addition).
   */
  final void addFirst(Node<K, V>[] tab, int hash, K key, V value) {
    int i = (tab.length - 1) & hash;
    Node<K, V> first = tab[i];
    if (first instanceof TreeNode) {
      ((TreeNode<K, V>) first).putTreeVal(this, tab, hash, key, value);
    } else {
      int chain = 0;
      for (Node<K, V> e = first; e != null; e = e.next) {
        ++chain;
      }
      tab[i] = newNode(hash, key, value, first);
      // The family counts one node fewer than put does.
      if (chain >= LONG_CHAIN - 1) {
        longChain(tab, hash);
      }
    }
    ++modCount;
    ++size;
    afterNodeInsertion();
  }

  /** Hooks for LinkedHashMap: an existing key was reached, a key added, a node removed. */
  void afterNodeAccess(Node<K, V> p) {}

  void afterNodeInsertion() {}

  void afterNodeRemoval(Node<K, V> p) {}

  Iterator<K> newKeyIterator() {
    return new KeyIterator();
  }

  Iterator<V> newValueIterator() {
    return new ValueIterator();
  }

  Iterator<Map.Entry<K, V>> newEntryIterator() {
    return new EntryIterator();
  }

  /** Makes the first table or doubles it, splitting every chain in order. */
  @SuppressWarnings("unchecked")
  final Node<K, V>[] resize() {
    Node<K, V>[] oldTab = table;
    int oldCap = (oldTab == null) ? 0 : oldTab.length;
    int oldThr = threshold;
    int newCap;
    int newThr = 0;
    if (oldCap > 0) {
      if (oldCap >= MAXIMUM_CAPACITY) {
        threshold = Integer.MAX_VALUE;
        return oldTab;
      }
      newCap = oldCap << 1;
      if (newCap < MAXIMUM_CAPACITY && oldCap >= DEFAULT_INITIAL_CAPACITY) {
        newThr = oldThr << 1;
      }
    } else if (oldThr > 0) {
      newCap = oldThr;
    } else {
      newCap = DEFAULT_INITIAL_CAPACITY;
      newThr = (int) (DEFAULT_LOAD_FACTOR * DEFAULT_INITIAL_CAPACITY);
    }
    if (newThr == 0) {
      float ft = (float) newCap * loadFactor;
      newThr = (newCap < MAXIMUM_CAPACITY && ft < (float) MAXIMUM_CAPACITY
          ? (int) ft : Integer.MAX_VALUE);
    }
    threshold = newThr;
    Node<K, V>[] newTab = (Node<K, V>[]) new Node[newCap];
    table = newTab;
    if (oldTab != null) {
      for (int j = 0; j < oldCap; ++j) {
        Node<K, V> e = oldTab[j];
        if (e == null) {
          continue;
        }
        oldTab[j] = null;
        if (e instanceof TreeNode) {
          ((TreeNode<K, V>) e).split(this, newTab, j, oldCap);
          continue;
        }
        Node<K, V> loHead = null;
        Node<K, V> loTail = null;
        Node<K, V> hiHead = null;
        Node<K, V> hiTail = null;
        for (Node<K, V> next; e != null; e = next) {
          next = e.next;
          if ((e.hash & oldCap) == 0) {
            if (loTail == null) {
              loHead = e;
            } else {
              loTail.next = e;
            }
            loTail = e;
          } else {
            if (hiTail == null) {
              hiHead = e;
            } else {
              hiTail.next = e;
            }
            hiTail = e;
          }
        }
        if (loTail != null) {
          loTail.next = null;
          newTab[j] = loHead;
        }
        if (hiTail != null) {
          hiTail.next = null;
          newTab[j + oldCap] = hiHead;
        }
      }
    }
    return newTab;
  }

  @Override
  public void putAll(Map<? extends K, ? extends V> m) {
    putMapEntries(m);
  }

  @Override
  public V remove(Object key) {
    Node<K, V> e = removeNode(hash(key), key, null, false);
    return e == null ? null : e.value;
  }

  final Node<K, V> removeNode(int hash, Object key, Object value, boolean matchValue) {
    return removeNode(hash, key, value, matchValue, true);
  }

  /** Removes the node of key; movable false keeps a tree bin's first node (for iterators). */
  final Node<K, V> removeNode(int hash, Object key, Object value, boolean matchValue,
      boolean movable) {
    Node<K, V>[] tab = table;
    if (tab == null) {
      return null;
    }
    int index = (tab.length - 1) & hash;
    Node<K, V> first = tab[index];
    Node<K, V> node = find(first, hash, key);
    if (node == null || (matchValue && !Objects.equals(value, node.value))) {
      return null;
    }
    if (node instanceof TreeNode) {
      ((TreeNode<K, V>) node).removeTreeNode(this, tab, movable);
    } else if (node == first) {
      tab[index] = node.next;
    } else {
      Node<K, V> prev = first;
      while (prev.next != node) {
        prev = prev.next;
      }
      prev.next = node.next;
    }
    ++modCount;
    --size;
    afterNodeRemoval(node);
    return node;
  }

  @Override
  public void clear() {
    Node<K, V>[] tab = table;
    modCount++;
    if (tab != null && size > 0) {
      size = 0;
      for (int i = 0; i < tab.length; ++i) {
        tab[i] = null;
      }
    }
  }

  @Override
  public boolean containsValue(Object value) {
    Node<K, V>[] tab = table;
    if (tab != null && size > 0) {
      for (Node<K, V> head : tab) {
        for (Node<K, V> e = head; e != null; e = e.next) {
          if (Objects.equals(value, e.value)) {
            return true;
          }
        }
      }
    }
    return false;
  }

  @Override
  public Set<K> keySet() {
    Set<K> ks = keySet;
    if (ks == null) {
      ks = new KeySet();
      keySet = ks;
    }
    return ks;
  }

  final class KeySet extends AbstractSet<K> {

    @Override
    public Spliterator<K> spliterator() {
      if (HashMap.this instanceof LinkedHashMap) {
        return Spliterators.spliterator(this, Spliterator.SIZED | Spliterator.ORDERED | Spliterator.DISTINCT);
      }
      return Spliterators.exact(this, Spliterator.SIZED | Spliterator.DISTINCT, null);
    }
    @Override
    public int size() {
      return size;
    }

    @Override
    public void clear() {
      HashMap.this.clear();
    }

    @Override
    public Iterator<K> iterator() {
      return newKeyIterator();
    }

    @Override
    public boolean contains(Object o) {
      return containsKey(o);
    }

    @Override
    public boolean remove(Object key) {
      return removeNode(hash(key), key, null, false) != null;
    }
  }

  @Override
  public Collection<V> values() {
    Collection<V> vs = values;
    if (vs == null) {
      vs = new Values();
      values = vs;
    }
    return vs;
  }

  final class Values extends AbstractCollection<V> {

    @Override
    public Spliterator<V> spliterator() {
      if (HashMap.this instanceof LinkedHashMap) {
        return Spliterators.spliterator(this, Spliterator.SIZED | Spliterator.ORDERED);
      }
      return Spliterators.exact(this, Spliterator.SIZED, null);
    }
    @Override
    public int size() {
      return size;
    }

    @Override
    public void clear() {
      HashMap.this.clear();
    }

    @Override
    public Iterator<V> iterator() {
      return newValueIterator();
    }

    @Override
    public boolean contains(Object o) {
      return containsValue(o);
    }
  }

  @Override
  public Set<Map.Entry<K, V>> entrySet() {
    Set<Map.Entry<K, V>> es = entrySet;
    if (es == null) {
      es = new EntrySet();
      entrySet = es;
    }
    return es;
  }

  final class EntrySet extends AbstractSet<Map.Entry<K, V>> {

    @Override
    public Spliterator<Map.Entry<K, V>> spliterator() {
      if (HashMap.this instanceof LinkedHashMap) {
        return Spliterators.spliterator(this, Spliterator.SIZED | Spliterator.ORDERED | Spliterator.DISTINCT);
      }
      return Spliterators.exact(this, Spliterator.SIZED | Spliterator.DISTINCT, null);
    }
    @Override
    public int size() {
      return size;
    }

    @Override
    public void clear() {
      HashMap.this.clear();
    }

    @Override
    public Iterator<Map.Entry<K, V>> iterator() {
      return newEntryIterator();
    }

    @Override
    public boolean contains(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
      Node<K, V> candidate = getNode(e.getKey());
      return candidate != null && candidate.equals(e);
    }

    @Override
    public boolean remove(Object o) {
      if (o instanceof Map.Entry) {
        Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
        Object key = e.getKey();
        return removeNode(hash(key), key, e.getValue(), true) != null;
      }
      return false;
    }
  }

  @Override
  public V getOrDefault(Object key, V defaultValue) {
    Node<K, V> e = getNode(key);
    return e == null ? defaultValue : e.value;
  }

  @Override
  public V putIfAbsent(K key, V value) {
    return putVal(hash(key), key, value, true);
  }

  @Override
  public boolean remove(Object key, Object value) {
    return removeNode(hash(key), key, value, true) != null;
  }

  @Override
  public V computeIfAbsent(K key, Function<? super K, ? extends V> mappingFunction) {
    Objects.requireNonNull(mappingFunction);
    int hash = hash(key);
    Node<K, V>[] tab = tableForCompute();
    Node<K, V> e = find(tab[(tab.length - 1) & hash], hash, key);
    if (e != null && e.value != null) {
      afterNodeAccess(e);
      return e.value;
    }
    int mc = modCount;
    V v = mappingFunction.apply(key);
    if (mc != modCount) {
      throw new ConcurrentModificationException();
    }
    if (v == null) {
      return null;
    }
    if (e != null) {
      e.value = v;
      afterNodeAccess(e);
    } else {
      addFirst(tab, hash, key, v);
    }
    return v;
  }

  @Override
  public V computeIfPresent(K key,
      BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(remappingFunction);
    Node<K, V> e = getNode(key);
    if (e == null || e.value == null) {
      return null;
    }
    int mc = modCount;
    V v = remappingFunction.apply(key, e.value);
    if (mc != modCount) {
      throw new ConcurrentModificationException();
    }
    if (v == null) {
      removeNode(e.hash, key, null, false);
    } else {
      e.value = v;
      afterNodeAccess(e);
    }
    return v;
  }

  @Override
  public V compute(K key, BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(remappingFunction);
    int hash = hash(key);
    Node<K, V>[] tab = tableForCompute();
    Node<K, V> e = find(tab[(tab.length - 1) & hash], hash, key);
    int mc = modCount;
    V v = remappingFunction.apply(key, e == null ? null : e.value);
    if (mc != modCount) {
      throw new ConcurrentModificationException();
    }
    if (e != null) {
      if (v != null) {
        e.value = v;
        afterNodeAccess(e);
      } else {
        removeNode(hash, key, null, false);
      }
    } else if (v != null) {
      addFirst(tab, hash, key, v);
    }
    return v;
  }

  @Override
  public V merge(K key, V value,
      BiFunction<? super V, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(value);
    Objects.requireNonNull(remappingFunction);
    int hash = hash(key);
    Node<K, V>[] tab = tableForCompute();
    Node<K, V> e = find(tab[(tab.length - 1) & hash], hash, key);
    if (e == null) {
      addFirst(tab, hash, key, value);
      return value;
    }
    V v;
    if (e.value == null) {
      v = value;
    } else {
      int mc = modCount;
      v = remappingFunction.apply(e.value, value);
      if (mc != modCount) {
        throw new ConcurrentModificationException();
      }
    }
    if (v == null) {
      removeNode(hash, key, null, false);
    } else {
      e.value = v;
      afterNodeAccess(e);
    }
    return v;
  }

  @Override
  public void forEach(BiConsumer<? super K, ? super V> action) {
    Objects.requireNonNull(action);
    Node<K, V>[] tab = table;
    if (size > 0 && tab != null) {
      int mc = modCount;
      for (Node<K, V> head : tab) {
        for (Node<K, V> e = head; e != null; e = e.next) {
          action.accept(e.key, e.value);
        }
      }
      if (modCount != mc) {
        throw new ConcurrentModificationException();
      }
    }
  }

  @Override
  @SuppressWarnings("unchecked")
  public Object clone() {
    HashMap<K, V> result;
    try {
      result = (HashMap<K, V>) super.clone();
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
    result.reinitialize();
    result.putMapEntries(this);
    return result;
  }

  /** Empties a shallow copy so that it can be filled anew. */
  void reinitialize() {
    table = null;
    entrySet = null;
    keySet = null;
    values = null;
    modCount = 0;
    threshold = 0;
    size = 0;
  }

  /** Visits buckets in index order, each chain from its head. */
  abstract class HashIterator {
    Node<K, V> next;
    Node<K, V> current;
    int expectedModCount;
    int index;

    HashIterator() {
      expectedModCount = modCount;
      Node<K, V>[] t = table;
      if (t != null && size > 0) {
        advanceFrom(t);
      }
    }

    private void advanceFrom(Node<K, V>[] t) {
      while (index < t.length && (next = t[index++]) == null) {
        // Empty bucket.
      }
    }

    public final boolean hasNext() {
      return next != null;
    }

    final Node<K, V> nextNode() {
      Node<K, V> e = next;
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      if (e == null) {
        throw new NoSuchElementException();
      }
      current = e;
      next = e.next;
      Node<K, V>[] t = table;
      if (next == null && t != null) {
        advanceFrom(t);
      }
      return e;
    }

    public final void remove() {
      Node<K, V> p = current;
      if (p == null) {
        throw new IllegalStateException();
      }
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      current = null;
      removeNode(p.hash, p.key, null, false, false);
      expectedModCount = modCount;
    }
  }

  final class KeyIterator extends HashIterator implements Iterator<K> {
    @Override
    public K next() {
      return nextNode().key;
    }
  }

  final class ValueIterator extends HashIterator implements Iterator<V> {
    @Override
    public V next() {
      return nextNode().value;
    }
  }

  final class EntryIterator extends HashIterator implements Iterator<Map.Entry<K, V>> {
    @Override
    public Map.Entry<K, V> next() {
      return nextNode();
    }

    @Override
    public void forEachRemaining(Consumer<? super Map.Entry<K, V>> action) {
      while (hasNext()) {
        action.accept(nextNode());
      }
    }
  }

  /** For a key of a class C that implements Comparable directly, C; else null. */
  static Class<?> comparableClassFor(Object x) {
    if (!(x instanceof Comparable)) {
      return null;
    }
    Class<?> c = x.getClass();
    if (c == String.class) {
      return c;
    }
    for (Class<?> i : c.getInterfaces()) {
      if (i == Comparable.class) {
        return c;
      }
    }
    return null;
  }

  /** k compared with x when x is of class kc, else 0. */
  @SuppressWarnings({"rawtypes", "unchecked"})
  static int compareComparables(Class<?> kc, Object k, Object x) {
    return (x == null || x.getClass() != kc) ? 0 : ((Comparable) k).compareTo(x);
  }

  /**
   * A node of a tree bin: also a red-black tree node ordered by hash, then by compareTo for
   * keys of one comparable class, then by class name and identity hash. The bin's chain (next)
   * starts at the tree's root.
   */
  static final class TreeNode<K, V> extends LinkedHashMap.Entry<K, V> {
    TreeNode<K, V> parent;
    TreeNode<K, V> left;
    TreeNode<K, V> right;
    /** The node before this one in the bin's chain. */
    TreeNode<K, V> prev;
    boolean red;

    TreeNode(int hash, K key, V val, Node<K, V> next) {
      super(hash, key, val, next);
    }

    final TreeNode<K, V> root() {
      TreeNode<K, V> r = this;
      for (TreeNode<K, V> p; (p = r.parent) != null; ) {
        r = p;
      }
      return r;
    }

    /** Makes root the first node of its bin's chain. */
    static <K, V> void moveRootToFront(Node<K, V>[] tab, TreeNode<K, V> root) {
      if (root == null || tab == null || tab.length == 0) {
        return;
      }
      int index = (tab.length - 1) & root.hash;
      TreeNode<K, V> first = (TreeNode<K, V>) tab[index];
      if (root != first) {
        tab[index] = root;
        TreeNode<K, V> rp = root.prev;
        Node<K, V> rn = root.next;
        if (rn != null) {
          ((TreeNode<K, V>) rn).prev = rp;
        }
        if (rp != null) {
          rp.next = rn;
        }
        if (first != null) {
          first.prev = root;
        }
        root.next = first;
        root.prev = null;
      }
    }

    /** The node of k below this one, or null; kc is k's comparable class once known. */
    final TreeNode<K, V> find(int h, Object k, Class<?> kc) {
      TreeNode<K, V> p = this;
      do {
        int ph;
        int dir;
        K pk;
        TreeNode<K, V> pl = p.left;
        TreeNode<K, V> pr = p.right;
        TreeNode<K, V> q;
        if ((ph = p.hash) > h) {
          p = pl;
        } else if (ph < h) {
          p = pr;
        } else if ((pk = p.key) == k || (k != null && k.equals(pk))) {
          return p;
        } else if (pl == null) {
          p = pr;
        } else if (pr == null) {
          p = pl;
        } else if ((kc != null || (kc = comparableClassFor(k)) != null)
            && (dir = compareComparables(kc, k, pk)) != 0) {
          p = (dir < 0) ? pl : pr;
        } else if ((q = pr.find(h, k, kc)) != null) {
          return q;
        } else {
          p = pl;
        }
      } while (p != null);
      return null;
    }

    final TreeNode<K, V> getTreeNode(int h, Object k) {
      return ((parent != null) ? root() : this).find(h, k, null);
    }

    /** The order of two keys that nothing else tells apart. */
    static int tieBreakOrder(Object a, Object b) {
      int d;
      if (a == null || b == null
          || (d = a.getClass().getName().compareTo(b.getClass().getName())) == 0) {
        d = (System.identityHashCode(a) <= System.identityHashCode(b) ? -1 : 1);
      }
      return d;
    }

    /** Builds the tree of the chain that starts here. */
    final void treeify(Node<K, V>[] tab) {
      TreeNode<K, V> root = null;
      for (TreeNode<K, V> x = this, next; x != null; x = next) {
        next = (TreeNode<K, V>) x.next;
        x.left = x.right = null;
        if (root == null) {
          x.parent = null;
          x.red = false;
          root = x;
        } else {
          K k = x.key;
          int h = x.hash;
          Class<?> kc = null;
          for (TreeNode<K, V> p = root; ; ) {
            int dir;
            int ph;
            K pk = p.key;
            if ((ph = p.hash) > h) {
              dir = -1;
            } else if (ph < h) {
              dir = 1;
            } else if ((kc == null && (kc = comparableClassFor(k)) == null)
                || (dir = compareComparables(kc, k, pk)) == 0) {
              dir = tieBreakOrder(k, pk);
            }
            TreeNode<K, V> xp = p;
            if ((p = (dir <= 0) ? p.left : p.right) == null) {
              x.parent = xp;
              if (dir <= 0) {
                xp.left = x;
              } else {
                xp.right = x;
              }
              root = balanceInsertion(root, x);
              break;
            }
          }
        }
      }
      moveRootToFront(tab, root);
    }

    /** A plain chain of the nodes from here on, in chain order. */
    final Node<K, V> untreeify(HashMap<K, V> map) {
      Node<K, V> hd = null;
      Node<K, V> tl = null;
      for (Node<K, V> q = this; q != null; q = q.next) {
        Node<K, V> p = map.replacementNode(q, null);
        if (tl == null) {
          hd = p;
        } else {
          tl.next = p;
        }
        tl = p;
      }
      return hd;
    }

    /** Adds k after its tree parent in the chain; an existing node of k is answered instead. */
    final TreeNode<K, V> putTreeVal(HashMap<K, V> map, Node<K, V>[] tab, int h, K k, V v) {
      Class<?> kc = null;
      boolean searched = false;
      TreeNode<K, V> root = (parent != null) ? root() : this;
      for (TreeNode<K, V> p = root; ; ) {
        int dir;
        int ph;
        K pk;
        if ((ph = p.hash) > h) {
          dir = -1;
        } else if (ph < h) {
          dir = 1;
        } else if ((pk = p.key) == k || (k != null && k.equals(pk))) {
          return p;
        } else if ((kc == null && (kc = comparableClassFor(k)) == null)
            || (dir = compareComparables(kc, k, pk)) == 0) {
          if (!searched) {
            TreeNode<K, V> q;
            TreeNode<K, V> ch;
            searched = true;
            if (((ch = p.left) != null && (q = ch.find(h, k, kc)) != null)
                || ((ch = p.right) != null && (q = ch.find(h, k, kc)) != null)) {
              return q;
            }
          }
          dir = tieBreakOrder(k, pk);
        }
        TreeNode<K, V> xp = p;
        if ((p = (dir <= 0) ? p.left : p.right) == null) {
          Node<K, V> xpn = xp.next;
          TreeNode<K, V> x = map.newTreeNode(h, k, v, xpn);
          if (dir <= 0) {
            xp.left = x;
          } else {
            xp.right = x;
          }
          xp.next = x;
          x.parent = x.prev = xp;
          if (xpn != null) {
            ((TreeNode<K, V>) xpn).prev = x;
          }
          moveRootToFront(tab, balanceInsertion(root, x));
          return null;
        }
      }
    }

    /** Takes this node out of its bin; a bin left too small becomes a chain. */
    final void removeTreeNode(HashMap<K, V> map, Node<K, V>[] tab, boolean movable) {
      int n;
      if (tab == null || (n = tab.length) == 0) {
        return;
      }
      int index = (n - 1) & hash;
      TreeNode<K, V> first = (TreeNode<K, V>) tab[index];
      TreeNode<K, V> root = first;
      TreeNode<K, V> rl;
      TreeNode<K, V> succ = (TreeNode<K, V>) next;
      TreeNode<K, V> pred = prev;
      if (pred == null) {
        tab[index] = first = succ;
      } else {
        pred.next = succ;
      }
      if (succ != null) {
        succ.prev = pred;
      }
      if (first == null) {
        return;
      }
      if (root.parent != null) {
        root = root.root();
      }
      if (root == null || (movable
          && (root.right == null || (rl = root.left) == null || rl.left == null))) {
        tab[index] = first.untreeify(map);
        return;
      }
      TreeNode<K, V> p = this;
      TreeNode<K, V> pl = left;
      TreeNode<K, V> pr = right;
      TreeNode<K, V> replacement;
      if (pl != null && pr != null) {
        TreeNode<K, V> s = pr;
        TreeNode<K, V> sl;
        while ((sl = s.left) != null) {
          s = sl;
        }
        boolean c = s.red;
        s.red = p.red;
        p.red = c;
        TreeNode<K, V> sr = s.right;
        TreeNode<K, V> pp = p.parent;
        if (s == pr) {
          p.parent = s;
          s.right = p;
        } else {
          TreeNode<K, V> sp = s.parent;
          if ((p.parent = sp) != null) {
            if (s == sp.left) {
              sp.left = p;
            } else {
              sp.right = p;
            }
          }
          if ((s.right = pr) != null) {
            pr.parent = s;
          }
        }
        p.left = null;
        if ((p.right = sr) != null) {
          sr.parent = p;
        }
        if ((s.left = pl) != null) {
          pl.parent = s;
        }
        if ((s.parent = pp) == null) {
          root = s;
        } else if (p == pp.left) {
          pp.left = s;
        } else {
          pp.right = s;
        }
        replacement = sr != null ? sr : p;
      } else if (pl != null) {
        replacement = pl;
      } else if (pr != null) {
        replacement = pr;
      } else {
        replacement = p;
      }
      if (replacement != p) {
        TreeNode<K, V> pp = replacement.parent = p.parent;
        if (pp == null) {
          (root = replacement).red = false;
        } else if (p == pp.left) {
          pp.left = replacement;
        } else {
          pp.right = replacement;
        }
        p.left = p.right = p.parent = null;
      }
      TreeNode<K, V> r = p.red ? root : balanceDeletion(root, replacement);
      if (replacement == p) {
        TreeNode<K, V> pp = p.parent;
        p.parent = null;
        if (pp != null) {
          if (p == pp.left) {
            pp.left = null;
          } else if (p == pp.right) {
            pp.right = null;
          }
        }
      }
      if (movable) {
        moveRootToFront(tab, r);
      }
    }

    /**
     * Splits the bin at index of a table being doubled into its low and high halves (chain
     * order kept); a half of at most SHORT_TREE nodes becomes a chain, a longer one a tree of
     * its own (or stays the whole tree when the other half is empty).
     */
    final void split(HashMap<K, V> map, Node<K, V>[] tab, int index, int bit) {
      TreeNode<K, V> loHead = null;
      TreeNode<K, V> loTail = null;
      TreeNode<K, V> hiHead = null;
      TreeNode<K, V> hiTail = null;
      int lc = 0;
      int hc = 0;
      for (TreeNode<K, V> e = this, next; e != null; e = next) {
        next = (TreeNode<K, V>) e.next;
        e.next = null;
        if ((e.hash & bit) == 0) {
          if ((e.prev = loTail) == null) {
            loHead = e;
          } else {
            loTail.next = e;
          }
          loTail = e;
          ++lc;
        } else {
          if ((e.prev = hiTail) == null) {
            hiHead = e;
          } else {
            hiTail.next = e;
          }
          hiTail = e;
          ++hc;
        }
      }
      if (loHead != null) {
        if (lc <= SHORT_TREE) {
          tab[index] = loHead.untreeify(map);
        } else {
          tab[index] = loHead;
          if (hiHead != null) {
            loHead.treeify(tab);
          }
        }
      }
      if (hiHead != null) {
        if (hc <= SHORT_TREE) {
          tab[index + bit] = hiHead.untreeify(map);
        } else {
          tab[index + bit] = hiHead;
          if (loHead != null) {
            hiHead.treeify(tab);
          }
        }
      }
    }

    static <K, V> TreeNode<K, V> rotateLeft(TreeNode<K, V> root, TreeNode<K, V> p) {
      TreeNode<K, V> r;
      TreeNode<K, V> pp;
      TreeNode<K, V> rl;
      if (p != null && (r = p.right) != null) {
        if ((rl = p.right = r.left) != null) {
          rl.parent = p;
        }
        if ((pp = r.parent = p.parent) == null) {
          (root = r).red = false;
        } else if (pp.left == p) {
          pp.left = r;
        } else {
          pp.right = r;
        }
        r.left = p;
        p.parent = r;
      }
      return root;
    }

    static <K, V> TreeNode<K, V> rotateRight(TreeNode<K, V> root, TreeNode<K, V> p) {
      TreeNode<K, V> l;
      TreeNode<K, V> pp;
      TreeNode<K, V> lr;
      if (p != null && (l = p.left) != null) {
        if ((lr = p.left = l.right) != null) {
          lr.parent = p;
        }
        if ((pp = l.parent = p.parent) == null) {
          (root = l).red = false;
        } else if (pp.right == p) {
          pp.right = l;
        } else {
          pp.left = l;
        }
        l.right = p;
        p.parent = l;
      }
      return root;
    }

    static <K, V> TreeNode<K, V> balanceInsertion(TreeNode<K, V> root, TreeNode<K, V> x) {
      x.red = true;
      for (TreeNode<K, V> xp, xpp, xppl, xppr; ; ) {
        if ((xp = x.parent) == null) {
          x.red = false;
          return x;
        } else if (!xp.red || (xpp = xp.parent) == null) {
          return root;
        }
        if (xp == (xppl = xpp.left)) {
          if ((xppr = xpp.right) != null && xppr.red) {
            xppr.red = false;
            xp.red = false;
            xpp.red = true;
            x = xpp;
          } else {
            if (x == xp.right) {
              root = rotateLeft(root, x = xp);
              xpp = (xp = x.parent) == null ? null : xp.parent;
            }
            if (xp != null) {
              xp.red = false;
              if (xpp != null) {
                xpp.red = true;
                root = rotateRight(root, xpp);
              }
            }
          }
        } else {
          if (xppl != null && xppl.red) {
            xppl.red = false;
            xp.red = false;
            xpp.red = true;
            x = xpp;
          } else {
            if (x == xp.left) {
              root = rotateRight(root, x = xp);
              xpp = (xp = x.parent) == null ? null : xp.parent;
            }
            if (xp != null) {
              xp.red = false;
              if (xpp != null) {
                xpp.red = true;
                root = rotateLeft(root, xpp);
              }
            }
          }
        }
      }
    }

    static <K, V> TreeNode<K, V> balanceDeletion(TreeNode<K, V> root, TreeNode<K, V> x) {
      for (TreeNode<K, V> xp, xpl, xpr; ; ) {
        if (x == null || x == root) {
          return root;
        } else if ((xp = x.parent) == null) {
          x.red = false;
          return x;
        } else if (x.red) {
          x.red = false;
          return root;
        } else if ((xpl = xp.left) == x) {
          if ((xpr = xp.right) != null && xpr.red) {
            xpr.red = false;
            xp.red = true;
            root = rotateLeft(root, xp);
            xpr = (xp = x.parent) == null ? null : xp.right;
          }
          if (xpr == null) {
            x = xp;
          } else {
            TreeNode<K, V> sl = xpr.left;
            TreeNode<K, V> sr = xpr.right;
            if ((sr == null || !sr.red) && (sl == null || !sl.red)) {
              xpr.red = true;
              x = xp;
            } else {
              if (sr == null || !sr.red) {
                if (sl != null) {
                  sl.red = false;
                }
                xpr.red = true;
                root = rotateRight(root, xpr);
                xpr = (xp = x.parent) == null ? null : xp.right;
              }
              if (xpr != null) {
                xpr.red = (xp == null) ? false : xp.red;
                if ((sr = xpr.right) != null) {
                  sr.red = false;
                }
              }
              if (xp != null) {
                xp.red = false;
                root = rotateLeft(root, xp);
              }
              x = root;
            }
          }
        } else {
          if (xpl != null && xpl.red) {
            xpl.red = false;
            xp.red = true;
            root = rotateRight(root, xp);
            xpl = (xp = x.parent) == null ? null : xp.left;
          }
          if (xpl == null) {
            x = xp;
          } else {
            TreeNode<K, V> sl = xpl.left;
            TreeNode<K, V> sr = xpl.right;
            if ((sl == null || !sl.red) && (sr == null || !sr.red)) {
              xpl.red = true;
              x = xp;
            } else {
              if (sl == null || !sl.red) {
                if (sr != null) {
                  sr.red = false;
                }
                xpl.red = true;
                root = rotateLeft(root, xpl);
                xpl = (xp = x.parent) == null ? null : xp.left;
              }
              if (xpl != null) {
                xpl.red = (xp == null) ? false : xp.red;
                if ((sl = xpl.left) != null) {
                  sl.red = false;
                }
              }
              if (xp != null) {
                xp.red = false;
                root = rotateRight(root, xp);
              }
              x = root;
            }
          }
        }
      }
    }
  }
}
