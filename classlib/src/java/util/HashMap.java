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
 * LONG_CHAIN_MIN_CAPACITY doubles the table. These rules fix the iteration order that
 * programs see, as the platform's HashMap gives it for the same operations.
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
  /** Tables smaller than this grow when a chain gets long. */
  static final int LONG_CHAIN_MIN_CAPACITY = 64;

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
    for (Node<K, V> e = tab[(tab.length - 1) & hash]; e != null; e = e.next) {
      K k;
      if (e.hash == hash && ((k = e.key) == key || (key != null && key.equals(k)))) {
        return e;
      }
    }
    return null;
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
            longChain(tab);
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

  /** A chain of tab got long: a small table doubles (longer chains stay lists). */
  final void longChain(Node<K, V>[] tab) {
    if (tab.length < LONG_CHAIN_MIN_CAPACITY) {
      resize();
    }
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

  /** The node of key in its chain, or null. */
  static <K, V> Node<K, V> find(Node<K, V> first, int hash, Object key) {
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
    int chain = 0;
    for (Node<K, V> e = first; e != null; e = e.next) {
      ++chain;
    }
    tab[i] = newNode(hash, key, value, first);
    // The family counts one node fewer than put does.
    if (chain >= LONG_CHAIN - 1) {
      longChain(tab);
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
    Node<K, V>[] tab = table;
    if (tab == null) {
      return null;
    }
    int index = (tab.length - 1) & hash;
    Node<K, V> prev = null;
    for (Node<K, V> e = tab[index]; e != null; prev = e, e = e.next) {
      K k;
      if (e.hash == hash && ((k = e.key) == key || (key != null && key.equals(k)))) {
        if (matchValue && !Objects.equals(value, e.value)) {
          return null;
        }
        if (prev == null) {
          tab[index] = e.next;
        } else {
          prev.next = e.next;
        }
        ++modCount;
        --size;
        afterNodeRemoval(e);
        return e;
      }
    }
    return null;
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
      removeNode(p.hash, p.key, null, false);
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
}
