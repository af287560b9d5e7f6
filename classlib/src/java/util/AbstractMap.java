package java.util;

/** The skeleton of a map over its entry set. */
public abstract class AbstractMap<K, V> implements Map<K, V> {
  transient Set<K> keySet;
  transient Collection<V> values;

  protected AbstractMap() {}

  @Override
  public int size() {
    return entrySet().size();
  }

  @Override
  public boolean isEmpty() {
    return size() == 0;
  }

  @Override
  public boolean containsValue(Object value) {
    for (Entry<K, V> e : entrySet()) {
      if (Objects.equals(value, e.getValue())) {
        return true;
      }
    }
    return false;
  }

  @Override
  public boolean containsKey(Object key) {
    for (Entry<K, V> e : entrySet()) {
      if (Objects.equals(key, e.getKey())) {
        return true;
      }
    }
    return false;
  }

  @Override
  public V get(Object key) {
    for (Entry<K, V> e : entrySet()) {
      if (Objects.equals(key, e.getKey())) {
        return e.getValue();
      }
    }
    return null;
  }

  @Override
  public V put(K key, V value) {
    throw new UnsupportedOperationException();
  }

  @Override
  public V remove(Object key) {
    Iterator<Entry<K, V>> i = entrySet().iterator();
    while (i.hasNext()) {
      Entry<K, V> e = i.next();
      if (Objects.equals(key, e.getKey())) {
        V oldValue = e.getValue();
        i.remove();
        return oldValue;
      }
    }
    return null;
  }

  @Override
  public void putAll(Map<? extends K, ? extends V> m) {
    for (Map.Entry<? extends K, ? extends V> e : m.entrySet()) {
      put(e.getKey(), e.getValue());
    }
  }

  @Override
  public void clear() {
    entrySet().clear();
  }

  @Override
  public Set<K> keySet() {
    Set<K> ks = keySet;
    if (ks == null) {
      ks = new AbstractSet<K>() {
        @Override
        public Iterator<K> iterator() {
          final Iterator<Entry<K, V>> i = entrySet().iterator();
          return new Iterator<K>() {
            @Override
            public boolean hasNext() {
              return i.hasNext();
            }

            @Override
            public K next() {
              return i.next().getKey();
            }

            @Override
            public void remove() {
              i.remove();
            }
          };
        }

        @Override
        public int size() {
          return AbstractMap.this.size();
        }

        @Override
        public boolean contains(Object k) {
          return AbstractMap.this.containsKey(k);
        }
      };
      keySet = ks;
    }
    return ks;
  }

  @Override
  public Collection<V> values() {
    Collection<V> vals = values;
    if (vals == null) {
      vals = new AbstractCollection<V>() {
        @Override
        public Iterator<V> iterator() {
          final Iterator<Entry<K, V>> i = entrySet().iterator();
          return new Iterator<V>() {
            @Override
            public boolean hasNext() {
              return i.hasNext();
            }

            @Override
            public V next() {
              return i.next().getValue();
            }

            @Override
            public void remove() {
              i.remove();
            }
          };
        }

        @Override
        public int size() {
          return AbstractMap.this.size();
        }

        @Override
        public boolean contains(Object v) {
          return AbstractMap.this.containsValue(v);
        }
      };
      values = vals;
    }
    return vals;
  }

  @Override
  public abstract Set<Entry<K, V>> entrySet();

  @Override
  public boolean equals(Object o) {
    if (o == this) {
      return true;
    }
    if (!(o instanceof Map)) {
      return false;
    }
    Map<?, ?> m = (Map<?, ?>) o;
    if (m.size() != size()) {
      return false;
    }
    try {
      for (Entry<K, V> e : entrySet()) {
        K key = e.getKey();
        V value = e.getValue();
        if (value == null) {
          if (!(m.get(key) == null && m.containsKey(key))) {
            return false;
          }
        } else if (!value.equals(m.get(key))) {
          return false;
        }
      }
    } catch (ClassCastException | NullPointerException unused) {
      return false;
    }
    return true;
  }

  @Override
  public int hashCode() {
    int h = 0;
    for (Entry<K, V> e : entrySet()) {
      h += e.hashCode();
    }
    return h;
  }

  @Override
  public String toString() {
    Iterator<Entry<K, V>> i = entrySet().iterator();
    if (!i.hasNext()) {
      return "{}";
    }
    StringBuilder sb = new StringBuilder();
    sb.append('{');
    for (;;) {
      Entry<K, V> e = i.next();
      K key = e.getKey();
      V value = e.getValue();
      sb.append(key == this ? "(this Map)" : key);
      sb.append('=');
      sb.append(value == this ? "(this Map)" : value);
      if (!i.hasNext()) {
        return sb.append('}').toString();
      }
      sb.append(',').append(' ');
    }
  }

  @Override
  protected Object clone() throws CloneNotSupportedException {
    AbstractMap<?, ?> result = (AbstractMap<?, ?>) super.clone();
    result.keySet = null;
    result.values = null;
    return result;
  }

  /** Whether o is an entry with this key and value: Map.Entry's equality. */
  static boolean entryEquals(Object key, Object value, Object o) {
    if (!(o instanceof Map.Entry)) {
      return false;
    }
    Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
    return Objects.equals(key, e.getKey()) && Objects.equals(value, e.getValue());
  }

  /** Map.Entry's hash code of a key and value. */
  static int entryHash(Object key, Object value) {
    return Objects.hashCode(key) ^ Objects.hashCode(value);
  }

  /** A key and value pair whose value can be set. */
  public static class SimpleEntry<K, V> implements Entry<K, V>, java.io.Serializable {
    private final K key;
    private V value;

    public SimpleEntry(K key, V value) {
      this.key = key;
      this.value = value;
    }

    public SimpleEntry(Entry<? extends K, ? extends V> entry) {
      this.key = entry.getKey();
      this.value = entry.getValue();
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
      V oldValue = this.value;
      this.value = value;
      return oldValue;
    }

    @Override
    public boolean equals(Object o) {
      return entryEquals(key, value, o);
    }

    @Override
    public int hashCode() {
      return entryHash(key, value);
    }

    @Override
    public String toString() {
      return key + "=" + value;
    }
  }

  /** A key and value pair that cannot be changed. */
  public static class SimpleImmutableEntry<K, V> implements Entry<K, V>, java.io.Serializable {
    private final K key;
    private final V value;

    public SimpleImmutableEntry(K key, V value) {
      this.key = key;
      this.value = value;
    }

    public SimpleImmutableEntry(Entry<? extends K, ? extends V> entry) {
      this.key = entry.getKey();
      this.value = entry.getValue();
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
      throw new UnsupportedOperationException();
    }

    @Override
    public boolean equals(Object o) {
      return entryEquals(key, value, o);
    }

    @Override
    public int hashCode() {
      return entryHash(key, value);
    }

    @Override
    public String toString() {
      return key + "=" + value;
    }
  }
}
