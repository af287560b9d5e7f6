package java.util;

/**
 * A map whose keys are constants of one enum type, its values in an array by ordinal: iteration
 * follows declaration order. A null value is held as a marker, so that a slot tells mapped from
 * absent.
 */
public class EnumMap<K extends Enum<K>, V> extends AbstractMap<K, V>
    implements java.io.Serializable, Cloneable {
  private static final long serialVersionUID = 458661240069192865L;

  private static final Object NULL = new Object();

  private final Class<K> keyType;

  private transient K[] keyUniverse;

  private transient Object[] vals;

  private transient int size;

  private transient Set<Map.Entry<K, V>> entrySet;

  public EnumMap(Class<K> keyType) {
    this.keyType = keyType;
    this.keyUniverse = keyType.getEnumConstants();
    this.vals = new Object[keyUniverse.length];
  }

  public EnumMap(EnumMap<K, ? extends V> m) {
    keyType = m.keyType;
    keyUniverse = m.keyUniverse;
    vals = m.vals.clone();
    size = m.size;
  }

  @SuppressWarnings("unchecked")
  public EnumMap(Map<K, ? extends V> m) {
    if (m instanceof EnumMap) {
      EnumMap<K, ? extends V> em = (EnumMap<K, ? extends V>) m;
      keyType = em.keyType;
      keyUniverse = em.keyUniverse;
      vals = em.vals.clone();
      size = em.size;
    } else {
      if (m.isEmpty()) {
        throw new IllegalArgumentException("Specified map is empty");
      }
      keyType = m.keySet().iterator().next().getDeclaringClass();
      keyUniverse = keyType.getEnumConstants();
      vals = new Object[keyUniverse.length];
      putAll(m);
    }
  }

  private static Object mask(Object value) {
    return value == null ? NULL : value;
  }

  @SuppressWarnings("unchecked")
  private static <V> V unmask(Object value) {
    return value == NULL ? null : (V) value;
  }

  /** The ordinal of a key of this map's type, or -1 for any other object. */
  private int ordinalOf(Object key) {
    if (key == null) {
      return -1;
    }
    Class<?> c = key.getClass();
    if (c != keyType && c.getSuperclass() != keyType) {
      return -1;
    }
    return ((Enum<?>) key).ordinal();
  }

  @Override
  public int size() {
    return size;
  }

  @Override
  public boolean containsValue(Object value) {
    Object v = mask(value);
    for (Object x : vals) {
      if (x != null && v.equals(x)) {
        return true;
      }
    }
    return false;
  }

  @Override
  public boolean containsKey(Object key) {
    int i = ordinalOf(key);
    return i >= 0 && vals[i] != null;
  }

  @Override
  public V get(Object key) {
    int i = ordinalOf(key);
    return i < 0 ? null : EnumMap.<V>unmask(vals[i]);
  }

  @Override
  public V put(K key, V value) {
    if (key == null) {
      throw new NullPointerException();
    }
    Class<?> c = key.getClass();
    if (c != keyType && c.getSuperclass() != keyType) {
      throw new ClassCastException(c + " != " + keyType);
    }
    int i = key.ordinal();
    Object old = vals[i];
    vals[i] = mask(value);
    if (old == null) {
      size++;
    }
    return unmask(old);
  }

  @Override
  public V remove(Object key) {
    int i = ordinalOf(key);
    if (i < 0) {
      return null;
    }
    Object old = vals[i];
    vals[i] = null;
    if (old != null) {
      size--;
    }
    return unmask(old);
  }

  @Override
  public void putAll(Map<? extends K, ? extends V> m) {
    for (Map.Entry<? extends K, ? extends V> e : m.entrySet()) {
      put(e.getKey(), e.getValue());
    }
  }

  @Override
  public void clear() {
    Arrays.fill(vals, null);
    size = 0;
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
                K element(int i) {
                  return keyUniverse[i];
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
              int before = size;
              EnumMap.this.remove(o);
              return size != before;
            }

            @Override
            public void clear() {
              EnumMap.this.clear();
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
                V element(int i) {
                  return unmask(vals[i]);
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
              Object v = mask(o);
              for (int i = 0; i < vals.length; i++) {
                if (vals[i] != null && v.equals(vals[i])) {
                  vals[i] = null;
                  size--;
                  return true;
                }
              }
              return false;
            }

            @Override
            public void clear() {
              EnumMap.this.clear();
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
                Map.Entry<K, V> element(int i) {
                  return new Slot(i);
                }
              };
            }

            @Override
            public int size() {
              return size;
            }

            @Override
            public boolean contains(Object o) {
              return slotOf(o) >= 0;
            }

            @Override
            public boolean remove(Object o) {
              int i = slotOf(o);
              if (i < 0) {
                return false;
              }
              vals[i] = null;
              size--;
              return true;
            }

            private int slotOf(Object o) {
              if (!(o instanceof Map.Entry)) {
                return -1;
              }
              Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
              int i = ordinalOf(e.getKey());
              return i >= 0 && vals[i] != null && mask(e.getValue()).equals(vals[i]) ? i : -1;
            }

            @Override
            public void clear() {
              EnumMap.this.clear();
            }
          };
      entrySet = es;
    }
    return es;
  }

  /** Walks the mapped slots in ordinal order. */
  private abstract class Walk<T> implements Iterator<T> {
    private int index;
    private int lastReturned = -1;

    abstract T element(int i);

    @Override
    public boolean hasNext() {
      while (index < vals.length && vals[index] == null) {
        index++;
      }
      return index != vals.length;
    }

    @Override
    public T next() {
      if (!hasNext()) {
        throw new NoSuchElementException();
      }
      lastReturned = index++;
      return element(lastReturned);
    }

    @Override
    public void remove() {
      if (lastReturned < 0) {
        throw new IllegalStateException();
      }
      if (vals[lastReturned] != null) {
        vals[lastReturned] = null;
        size--;
      }
      lastReturned = -1;
    }
  }

  /** An entry of the map's slot for one key; its value reads and writes the map. */
  private final class Slot implements Map.Entry<K, V> {
    private final int index;

    Slot(int index) {
      this.index = index;
    }

    @Override
    public K getKey() {
      return keyUniverse[index];
    }

    @Override
    public V getValue() {
      return unmask(vals[index]);
    }

    @Override
    public V setValue(V value) {
      V old = unmask(vals[index]);
      vals[index] = mask(value);
      return old;
    }

    @Override
    public boolean equals(Object o) {
      return AbstractMap.entryEquals(getKey(), getValue(), o);
    }

    @Override
    public int hashCode() {
      return AbstractMap.entryHash(getKey(), getValue());
    }

    @Override
    public String toString() {
      return getKey() + "=" + getValue();
    }
  }

  @Override
  public boolean equals(Object o) {
    if (o instanceof EnumMap) {
      EnumMap<?, ?> em = (EnumMap<?, ?>) o;
      if (em.keyType != keyType) {
        return size == 0 && em.size == 0;
      }
      for (int i = 0; i < vals.length; i++) {
        Object a = vals[i];
        Object b = em.vals[i];
        if (a == null ? b != null : !a.equals(b)) {
          return false;
        }
      }
      return true;
    }
    return super.equals(o);
  }

  @Override
  public int hashCode() {
    int h = 0;
    for (int i = 0; i < vals.length; i++) {
      if (vals[i] != null) {
        h += keyUniverse[i].hashCode() ^ Objects.hashCode(unmask(vals[i]));
      }
    }
    return h;
  }

  @Override
  @SuppressWarnings("unchecked")
  public EnumMap<K, V> clone() {
    EnumMap<K, V> result;
    try {
      result = (EnumMap<K, V>) super.clone();
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
    result.vals = vals.clone();
    result.entrySet = null;
    return result;
  }
}
