package java.util;

import java.lang.ref.ReferenceQueue;
import java.lang.ref.WeakReference;
import java.util.function.BiConsumer;
import java.util.function.BiFunction;

/**
 * A hash map whose entries are weak references to their keys, registered with the map's
 * reference queue: once the collector clears a key, the next access to the map drains the queue
 * and drops those entries. A null key is held as a marker, which is never cleared.
 *
 * <p>Buckets are chains in a power-of-two table, a new entry at its chain's head; iteration runs
 * from the first bucket to the last.
 */
public class WeakHashMap<K, V> extends AbstractMap<K, V> implements Map<K, V> {
  private static final int DEFAULT_CAPACITY = 16;
  private static final int MAXIMUM_CAPACITY = 1 << 30;
  private static final float DEFAULT_LOAD_FACTOR = 0.75f;
  private static final Object NULL_KEY = new Object();

  private Node<K, V>[] table;
  private int size;
  private int threshold;
  private final float loadFactor;
  private final ReferenceQueue<Object> queue = new ReferenceQueue<Object>();
  int modCount;

  private transient Set<Map.Entry<K, V>> entrySet;

  public WeakHashMap(int initialCapacity, float loadFactor) {
    if (initialCapacity < 0) {
      throw new IllegalArgumentException("Illegal Initial Capacity: " + initialCapacity);
    }
    if (loadFactor <= 0 || Float.isNaN(loadFactor)) {
      throw new IllegalArgumentException("Illegal Load factor: " + loadFactor);
    }
    int capacity = 1;
    while (capacity < initialCapacity && capacity < MAXIMUM_CAPACITY) {
      capacity <<= 1;
    }
    table = newTable(capacity);
    this.loadFactor = loadFactor;
    threshold = (int) (capacity * loadFactor);
  }

  public WeakHashMap(int initialCapacity) {
    this(initialCapacity, DEFAULT_LOAD_FACTOR);
  }

  public WeakHashMap() {
    this(DEFAULT_CAPACITY, DEFAULT_LOAD_FACTOR);
  }

  public WeakHashMap(Map<? extends K, ? extends V> m) {
    this(Math.max((int) (m.size() / DEFAULT_LOAD_FACTOR) + 1, DEFAULT_CAPACITY),
        DEFAULT_LOAD_FACTOR);
    putAll(m);
  }

  /** An entry: a weak reference to the (masked) key, with the value held strongly. */
  private static final class Node<K, V> extends WeakReference<Object> implements Map.Entry<K, V> {
    V value;
    final int hash;
    Node<K, V> next;

    Node(Object key, V value, ReferenceQueue<Object> queue, int hash, Node<K, V> next) {
      super(key, queue);
      this.value = value;
      this.hash = hash;
      this.next = next;
    }

    @Override
    public K getKey() {
      return WeakHashMap.<K>unmask(get());
    }

    @Override
    public V getValue() {
      return value;
    }

    @Override
    public V setValue(V newValue) {
      V old = value;
      value = newValue;
      return old;
    }

    @Override
    public boolean equals(Object o) {
      return AbstractMap.entryEquals(getKey(), value, o);
    }

    @Override
    public int hashCode() {
      return AbstractMap.entryHash(getKey(), value);
    }

    @Override
    public String toString() {
      return getKey() + "=" + value;
    }
  }

  @SuppressWarnings("unchecked")
  private static <K, V> Node<K, V>[] newTable(int n) {
    return (Node<K, V>[]) new Node<?, ?>[n];
  }

  private static Object mask(Object key) {
    return key == null ? NULL_KEY : key;
  }

  @SuppressWarnings("unchecked")
  static <K> K unmask(Object key) {
    return key == NULL_KEY ? null : (K) key;
  }

  private static int hash(Object k) {
    int h = k.hashCode();
    return h ^ (h >>> 16);
  }

  /** Drops the entries whose keys the collector has cleared. */
  @SuppressWarnings("unchecked")
  private void expungeStaleEntries() {
    for (Object x; (x = queue.poll()) != null; ) {
      synchronized (queue) {
        Node<K, V> e = (Node<K, V>) x;
        int i = e.hash & (table.length - 1);
        Node<K, V> prev = null;
        for (Node<K, V> p = table[i]; p != null; prev = p, p = p.next) {
          if (p == e) {
            if (prev == null) {
              table[i] = e.next;
            } else {
              prev.next = e.next;
            }
            e.value = null;
            size--;
            break;
          }
        }
      }
    }
  }

  private Node<K, V>[] getTable() {
    expungeStaleEntries();
    return table;
  }

  private Node<K, V> getNode(Object key) {
    Object k = mask(key);
    int h = hash(k);
    Node<K, V>[] tab = getTable();
    for (Node<K, V> e = tab[h & (tab.length - 1)]; e != null; e = e.next) {
      if (e.hash == h && matches(k, e.get())) {
        return e;
      }
    }
    return null;
  }

  private static boolean matches(Object k, Object stored) {
    return k == stored || k.equals(stored);
  }

  @Override
  public int size() {
    if (size == 0) {
      return 0;
    }
    expungeStaleEntries();
    return size;
  }

  @Override
  public boolean isEmpty() {
    return size() == 0;
  }

  @Override
  public V get(Object key) {
    Node<K, V> e = getNode(key);
    return e == null ? null : e.value;
  }

  @Override
  public boolean containsKey(Object key) {
    return getNode(key) != null;
  }

  @Override
  public V put(K key, V value) {
    Object k = mask(key);
    int h = hash(k);
    Node<K, V>[] tab = getTable();
    int i = h & (tab.length - 1);
    for (Node<K, V> e = tab[i]; e != null; e = e.next) {
      if (e.hash == h && matches(k, e.get())) {
        V old = e.value;
        e.value = value;
        return old;
      }
    }
    modCount++;
    tab[i] = new Node<K, V>(k, value, queue, h, tab[i]);
    if (++size >= threshold) {
      resize(tab.length * 2);
    }
    return null;
  }

  private void resize(int capacity) {
    Node<K, V>[] old = getTable();
    if (old.length == MAXIMUM_CAPACITY) {
      threshold = Integer.MAX_VALUE;
      return;
    }
    Node<K, V>[] tab = newTable(capacity);
    for (int j = 0; j < old.length; j++) {
      Node<K, V> e = old[j];
      old[j] = null;
      while (e != null) {
        Node<K, V> next = e.next;
        if (e.get() == null) {
          // Cleared and not yet drained: dropped here, and skipped when it is drained.
          e.next = null;
          e.value = null;
          size--;
        } else {
          int i = e.hash & (capacity - 1);
          e.next = tab[i];
          tab[i] = e;
        }
        e = next;
      }
    }
    table = tab;
    threshold = (int) (capacity * loadFactor);
  }

  @Override
  public void putAll(Map<? extends K, ? extends V> m) {
    for (Map.Entry<? extends K, ? extends V> e : m.entrySet()) {
      put(e.getKey(), e.getValue());
    }
  }

  @Override
  public V remove(Object key) {
    Object k = mask(key);
    int h = hash(k);
    Node<K, V>[] tab = getTable();
    int i = h & (tab.length - 1);
    Node<K, V> prev = null;
    for (Node<K, V> e = tab[i]; e != null; prev = e, e = e.next) {
      if (e.hash == h && matches(k, e.get())) {
        unlink(tab, i, prev, e);
        return e.value;
      }
    }
    return null;
  }

  private void unlink(Node<K, V>[] tab, int i, Node<K, V> prev, Node<K, V> e) {
    modCount++;
    size--;
    if (prev == null) {
      tab[i] = e.next;
    } else {
      prev.next = e.next;
    }
  }

  /** Removes the entry itself, if it is still in the map. */
  private boolean removeNode(Node<K, V> target) {
    Node<K, V>[] tab = getTable();
    int i = target.hash & (tab.length - 1);
    Node<K, V> prev = null;
    for (Node<K, V> e = tab[i]; e != null; prev = e, e = e.next) {
      if (e == target) {
        unlink(tab, i, prev, e);
        return true;
      }
    }
    return false;
  }

  @Override
  public void clear() {
    while (queue.poll() != null) {
      // drains the queue: the entries go with the table
    }
    modCount++;
    Arrays.fill(table, null);
    size = 0;
    while (queue.poll() != null) {
      // entries cleared meanwhile
    }
  }

  @Override
  public boolean containsValue(Object value) {
    for (Node<K, V> head : getTable()) {
      for (Node<K, V> e = head; e != null; e = e.next) {
        if (e.get() != null && Objects.equals(value, e.value)) {
          return true;
        }
      }
    }
    return false;
  }

  @Override
  public void forEach(BiConsumer<? super K, ? super V> action) {
    Objects.requireNonNull(action);
    int expected = modCount;
    for (Node<K, V> head : getTable()) {
      for (Node<K, V> e = head; e != null; e = e.next) {
        Object k = e.get();
        if (k != null) {
          action.accept(WeakHashMap.<K>unmask(k), e.value);
        }
        if (expected != modCount) {
          throw new ConcurrentModificationException();
        }
      }
    }
  }

  @Override
  public void replaceAll(BiFunction<? super K, ? super V, ? extends V> function) {
    Objects.requireNonNull(function);
    int expected = modCount;
    for (Node<K, V> head : getTable()) {
      for (Node<K, V> e = head; e != null; e = e.next) {
        Object k = e.get();
        if (k != null) {
          e.value = function.apply(WeakHashMap.<K>unmask(k), e.value);
        }
        if (expected != modCount) {
          throw new ConcurrentModificationException();
        }
      }
    }
  }

  /**
   * Walks the table; it holds the next entry's key strongly, so that a key seen by hasNext is
   * still there for next.
   */
  private abstract class Walk<T> implements Iterator<T> {
    private final Node<K, V>[] tab = getTable();
    private int index;
    private Node<K, V> entry;
    private Node<K, V> lastReturned;
    private Object nextKey;
    private Object currentKey;
    private int expectedModCount = modCount;

    @Override
    public boolean hasNext() {
      while (nextKey == null) {
        Node<K, V> e = entry;
        while (e == null && index < tab.length) {
          e = tab[index++];
        }
        if (e == null) {
          currentKey = null;
          return false;
        }
        nextKey = e.get();
        entry = e;
        if (nextKey == null) {
          entry = e.next;
        }
      }
      return true;
    }

    final Node<K, V> nextNode() {
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      if (nextKey == null && !hasNext()) {
        throw new NoSuchElementException();
      }
      lastReturned = entry;
      entry = entry.next;
      currentKey = nextKey;
      nextKey = null;
      return lastReturned;
    }

    @Override
    public void remove() {
      if (lastReturned == null) {
        throw new IllegalStateException();
      }
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      removeNode(lastReturned);
      expectedModCount = modCount;
      lastReturned = null;
      currentKey = null;
    }
  }

  @Override
  public Set<K> keySet() {
    Set<K> ks = keySet;
    if (ks == null) {
      ks =
          new AbstractSet<K>() {
            @Override
            public Iterator<K> iterator() {
              return new Walk<K>() {
                @Override
                public K next() {
                  return nextNode().getKey();
                }
              };
            }

            @Override
            public int size() {
              return WeakHashMap.this.size();
            }

            @Override
            public boolean contains(Object o) {
              return containsKey(o);
            }

            @Override
            public boolean remove(Object o) {
              if (containsKey(o)) {
                WeakHashMap.this.remove(o);
                return true;
              }
              return false;
            }

            @Override
            public void clear() {
              WeakHashMap.this.clear();
            }
          };
      keySet = ks;
    }
    return ks;
  }

  @Override
  public Collection<V> values() {
    Collection<V> vs = values;
    if (vs == null) {
      vs =
          new AbstractCollection<V>() {
            @Override
            public Iterator<V> iterator() {
              return new Walk<V>() {
                @Override
                public V next() {
                  return nextNode().value;
                }
              };
            }

            @Override
            public int size() {
              return WeakHashMap.this.size();
            }

            @Override
            public boolean contains(Object o) {
              return containsValue(o);
            }

            @Override
            public void clear() {
              WeakHashMap.this.clear();
            }
          };
      values = vs;
    }
    return vs;
  }

  @Override
  public Set<Map.Entry<K, V>> entrySet() {
    Set<Map.Entry<K, V>> es = entrySet;
    if (es == null) {
      es =
          new AbstractSet<Map.Entry<K, V>>() {
            @Override
            public Iterator<Map.Entry<K, V>> iterator() {
              return new Walk<Map.Entry<K, V>>() {
                @Override
                public Map.Entry<K, V> next() {
                  return nextNode();
                }
              };
            }

            @Override
            public int size() {
              return WeakHashMap.this.size();
            }

            @Override
            public boolean contains(Object o) {
              if (!(o instanceof Map.Entry)) {
                return false;
              }
              Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
              Node<K, V> n = getNode(e.getKey());
              return n != null && Objects.equals(n.value, e.getValue());
            }

            @Override
            public boolean remove(Object o) {
              if (!(o instanceof Map.Entry)) {
                return false;
              }
              Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
              Node<K, V> n = getNode(e.getKey());
              if (n != null && Objects.equals(n.value, e.getValue())) {
                return removeNode(n);
              }
              return false;
            }

            @Override
            public void clear() {
              WeakHashMap.this.clear();
            }
          };
      entrySet = es;
    }
    return es;
  }
}
