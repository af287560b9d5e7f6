package java.util;

import java.util.function.BiConsumer;
import java.util.function.BiFunction;

/**
 * A map that compares keys, and values, by reference: open addressing over identity hash codes
 * with linear probing in a power-of-two table kept at most half full, and removal by shifting
 * the following run back, so that a probe never crosses a stale slot. A null key is held as a
 * marker.
 */
public class IdentityHashMap<K, V> extends AbstractMap<K, V>
    implements Map<K, V>, java.io.Serializable, Cloneable {
  private static final long serialVersionUID = 8188218128353913216L;

  private static final Object NULL_KEY = new Object();

  private static final int MAXIMUM_CAPACITY = 1 << 29;

  private transient Object[] keys;

  private transient Object[] vals;

  private int size;

  transient int modCount;

  private transient Set<Map.Entry<K, V>> entrySet;

  public IdentityHashMap() {
    init(32);
  }

  public IdentityHashMap(int expectedMaxSize) {
    if (expectedMaxSize < 0) {
      throw new IllegalArgumentException("expectedMaxSize is negative: " + expectedMaxSize);
    }
    init(capacityFor(expectedMaxSize));
  }

  public IdentityHashMap(Map<? extends K, ? extends V> m) {
    this((int) ((1 + m.size()) * 1.1));
    putAll(m);
  }

  private static int capacityFor(int expected) {
    int cap = 4;
    while (cap < 2 * expected && cap < MAXIMUM_CAPACITY) {
      cap <<= 1;
    }
    return cap;
  }

  private void init(int capacity) {
    keys = new Object[capacity];
    vals = new Object[capacity];
  }

  private static Object mask(Object key) {
    return key == null ? NULL_KEY : key;
  }

  @SuppressWarnings("unchecked")
  static <K> K unmask(Object key) {
    return key == NULL_KEY ? null : (K) key;
  }

  private static int hash(Object k, int length) {
    int h = System.identityHashCode(k);
    h ^= (h >>> 16);
    h *= 0x45d9f3b;
    h ^= (h >>> 16);
    return h & (length - 1);
  }

  /** The slot of the key, or -1. */
  private int slotOf(Object key) {
    Object k = mask(key);
    Object[] ks = keys;
    int mask = ks.length - 1;
    for (int i = hash(k, ks.length); ; i = (i + 1) & mask) {
      Object x = ks[i];
      if (x == k) {
        return i;
      }
      if (x == null) {
        return -1;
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
  @SuppressWarnings("unchecked")
  public V get(Object key) {
    int i = slotOf(key);
    return i < 0 ? null : (V) vals[i];
  }

  @Override
  public boolean containsKey(Object key) {
    return slotOf(key) >= 0;
  }

  @Override
  public boolean containsValue(Object value) {
    for (int i = 0; i < keys.length; i++) {
      if (keys[i] != null && vals[i] == value) {
        return true;
      }
    }
    return false;
  }

  private boolean containsMapping(Object key, Object value) {
    int i = slotOf(key);
    return i >= 0 && vals[i] == value;
  }

  @Override
  @SuppressWarnings("unchecked")
  public V put(K key, V value) {
    Object k = mask(key);
    while (true) {
      Object[] ks = keys;
      int mask = ks.length - 1;
      int i = hash(k, ks.length);
      for (Object x; (x = ks[i]) != null; i = (i + 1) & mask) {
        if (x == k) {
          V old = (V) vals[i];
          vals[i] = value;
          return old;
        }
      }
      if (2 * (size + 1) > ks.length && ks.length < MAXIMUM_CAPACITY) {
        resize(ks.length * 2);
        continue;
      }
      if (size + 1 >= ks.length) {
        throw new IllegalStateException("Capacity exhausted.");
      }
      modCount++;
      ks[i] = k;
      vals[i] = value;
      size++;
      return null;
    }
  }

  private void resize(int capacity) {
    Object[] oldKeys = keys;
    Object[] oldVals = vals;
    init(capacity);
    int mask = capacity - 1;
    for (int j = 0; j < oldKeys.length; j++) {
      Object k = oldKeys[j];
      if (k != null) {
        int i = hash(k, capacity);
        while (keys[i] != null) {
          i = (i + 1) & mask;
        }
        keys[i] = k;
        vals[i] = oldVals[j];
      }
    }
  }

  @Override
  public void putAll(Map<? extends K, ? extends V> m) {
    int n = m.size();
    if (n == 0) {
      return;
    }
    if (2 * n > keys.length) {
      resize(capacityFor(n));
    }
    for (Map.Entry<? extends K, ? extends V> e : m.entrySet()) {
      put(e.getKey(), e.getValue());
    }
  }

  @Override
  @SuppressWarnings("unchecked")
  public V remove(Object key) {
    int i = slotOf(key);
    if (i < 0) {
      return null;
    }
    V old = (V) vals[i];
    deleteSlot(i);
    return old;
  }

  /** Empties slot d and moves back the later keys of its run whose home lies at or before it. */
  private void deleteSlot(int d) {
    modCount++;
    size--;
    Object[] ks = keys;
    int mask = ks.length - 1;
    ks[d] = null;
    vals[d] = null;
    for (int i = (d + 1) & mask; ks[i] != null; i = (i + 1) & mask) {
      int home = hash(ks[i], ks.length);
      // The key at i may fill the gap at d when d lies cyclically in [home, i).
      boolean movable = i > d ? (home <= d || home > i) : (home <= d && home > i);
      if (movable) {
        ks[d] = ks[i];
        vals[d] = vals[i];
        ks[i] = null;
        vals[i] = null;
        d = i;
      }
    }
  }

  @Override
  public void clear() {
    modCount++;
    Arrays.fill(keys, null);
    Arrays.fill(vals, null);
    size = 0;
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
    if (m.size() != size) {
      return false;
    }
    for (Map.Entry<?, ?> e : m.entrySet()) {
      if (!containsMapping(e.getKey(), e.getValue())) {
        return false;
      }
    }
    return true;
  }

  @Override
  public int hashCode() {
    int h = 0;
    for (int i = 0; i < keys.length; i++) {
      if (keys[i] != null) {
        h += System.identityHashCode(unmask(keys[i])) ^ System.identityHashCode(vals[i]);
      }
    }
    return h;
  }

  @Override
  @SuppressWarnings("unchecked")
  public Object clone() {
    try {
      IdentityHashMap<K, V> m = (IdentityHashMap<K, V>) super.clone();
      m.keys = keys.clone();
      m.vals = vals.clone();
      m.entrySet = null;
      return m;
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  @Override
  public void forEach(BiConsumer<? super K, ? super V> action) {
    Objects.requireNonNull(action);
    int expected = modCount;
    Object[] ks = keys;
    for (int i = 0; i < ks.length; i++) {
      if (ks[i] != null) {
        @SuppressWarnings("unchecked")
        V v = (V) vals[i];
        action.accept(IdentityHashMap.<K>unmask(ks[i]), v);
        if (modCount != expected) {
          throw new ConcurrentModificationException();
        }
      }
    }
  }

  @Override
  @SuppressWarnings("unchecked")
  public void replaceAll(BiFunction<? super K, ? super V, ? extends V> function) {
    Objects.requireNonNull(function);
    int expected = modCount;
    Object[] ks = keys;
    for (int i = 0; i < ks.length; i++) {
      if (ks[i] != null) {
        vals[i] = function.apply(IdentityHashMap.<K>unmask(ks[i]), (V) vals[i]);
        if (modCount != expected) {
          throw new ConcurrentModificationException();
        }
      }
    }
  }

  // ---- Views

  /**
   * Walks the table's slots. A removal may shift a key of the run from a slot not yet visited
   * into one already passed (wrapping round the table's end); the walk then keeps a copy of the
   * remaining table, so that every key is met once.
   */
  private abstract class Walk<T> implements Iterator<T> {
    private Object[] ks = keys;
    private Object[] vs = vals;
    private int index;
    private int lastReturned = -1;
    private int expectedModCount = modCount;

    abstract T element(Object key, Object value, int slot, boolean copied);

    @Override
    public boolean hasNext() {
      while (index < ks.length && ks[index] == null) {
        index++;
      }
      return index < ks.length;
    }

    @Override
    public T next() {
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      if (!hasNext()) {
        throw new NoSuchElementException();
      }
      lastReturned = index++;
      return element(ks[lastReturned], vs[lastReturned], lastReturned, ks != keys);
    }

    @Override
    public void remove() {
      if (lastReturned < 0) {
        throw new IllegalStateException();
      }
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      Object key = ks[lastReturned];
      lastReturned = -1;
      if (ks == keys) {
        // Walk a copy from here on: the shift may move keys backwards past the cursor.
        ks = keys.clone();
        vs = vals.clone();
      }
      int slot = slotOf(unmask(key));
      if (slot >= 0) {
        deleteSlot(slot);
      }
      expectedModCount = modCount;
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
                K element(Object key, Object value, int slot, boolean copied) {
                  return unmask(key);
                }
              };
            }

            @Override
            public int size() {
              return size;
            }

            @Override
            public boolean contains(Object o) {
              return containsKey(o);
            }

            @Override
            public boolean remove(Object o) {
              int i = slotOf(o);
              if (i < 0) {
                return false;
              }
              deleteSlot(i);
              return true;
            }

            @Override
            public boolean removeAll(Collection<?> c) {
              Objects.requireNonNull(c);
              boolean modified = false;
              for (Iterator<K> i = iterator(); i.hasNext(); ) {
                if (c.contains(i.next())) {
                  i.remove();
                  modified = true;
                }
              }
              return modified;
            }

            @Override
            public int hashCode() {
              int h = 0;
              for (K k : this) {
                h += System.identityHashCode(k);
              }
              return h;
            }

            @Override
            public void clear() {
              IdentityHashMap.this.clear();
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
            @SuppressWarnings("unchecked")
            public Iterator<V> iterator() {
              return new Walk<V>() {
                @Override
                V element(Object key, Object value, int slot, boolean copied) {
                  return (V) value;
                }
              };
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
              for (Iterator<V> i = iterator(); i.hasNext(); ) {
                if (i.next() == o) {
                  i.remove();
                  return true;
                }
              }
              return false;
            }

            @Override
            public void clear() {
              IdentityHashMap.this.clear();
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
                Map.Entry<K, V> element(Object key, Object value, int slot, boolean copied) {
                  return new IdentityEntry(key, value);
                }
              };
            }

            @Override
            public int size() {
              return size;
            }

            @Override
            public boolean contains(Object o) {
              if (!(o instanceof Map.Entry)) {
                return false;
              }
              Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
              return containsMapping(e.getKey(), e.getValue());
            }

            @Override
            public boolean remove(Object o) {
              if (!(o instanceof Map.Entry)) {
                return false;
              }
              Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
              int i = slotOf(e.getKey());
              if (i < 0 || vals[i] != e.getValue()) {
                return false;
              }
              deleteSlot(i);
              return true;
            }

            @Override
            public boolean removeAll(Collection<?> c) {
              Objects.requireNonNull(c);
              boolean modified = false;
              for (Iterator<Map.Entry<K, V>> i = iterator(); i.hasNext(); ) {
                if (c.contains(i.next())) {
                  i.remove();
                  modified = true;
                }
              }
              return modified;
            }

            @Override
            public void clear() {
              IdentityHashMap.this.clear();
            }
          };
      entrySet = es;
    }
    return es;
  }

  /** An entry of the map: compared by reference, its value written through to the map. */
  private final class IdentityEntry implements Map.Entry<K, V> {
    private final Object key;
    private Object value;

    IdentityEntry(Object key, Object value) {
      this.key = key;
      this.value = value;
    }

    @Override
    public K getKey() {
      return unmask(key);
    }

    @Override
    @SuppressWarnings("unchecked")
    public V getValue() {
      return (V) value;
    }

    @Override
    @SuppressWarnings("unchecked")
    public V setValue(V v) {
      V old = (V) value;
      value = v;
      int i = slotOf(unmask(key));
      if (i >= 0) {
        vals[i] = v;
      }
      return old;
    }

    @Override
    public boolean equals(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
      return e.getKey() == unmask(key) && e.getValue() == value;
    }

    @Override
    public int hashCode() {
      return System.identityHashCode(unmask(key)) ^ System.identityHashCode(value);
    }

    @Override
    public String toString() {
      return unmask(key) + "=" + value;
    }
  }
}
