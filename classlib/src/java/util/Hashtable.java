package java.util;

/**
 * A synchronized hash table that refuses null keys and values. A key's bucket is its hash
 * code (sign bit cleared) modulo the table length; new keys go to the head of their chain, and
 * the table grows to twice its length plus one. Iteration runs from the last bucket down.
 */
public class Hashtable<K, V> extends Dictionary<K, V>
    implements Map<K, V>, Cloneable, java.io.Serializable {
  private static final int MAX_ARRAY_SIZE = Integer.MAX_VALUE - 8;

  private transient Entry<?, ?>[] table;
  private transient int count;
  private int threshold;
  private float loadFactor;
  private transient int modCount = 0;
  private transient volatile Set<K> keySet;
  private transient volatile Set<Map.Entry<K, V>> entrySet;
  private transient volatile Collection<V> values;

  public Hashtable(int initialCapacity, float loadFactor) {
    if (initialCapacity < 0) {
      throw new IllegalArgumentException("Illegal Capacity: " + initialCapacity);
    }
    if (loadFactor <= 0 || Float.isNaN(loadFactor)) {
      throw new IllegalArgumentException("Illegal Load: " + loadFactor);
    }
    if (initialCapacity == 0) {
      initialCapacity = 1;
    }
    this.loadFactor = loadFactor;
    table = new Entry<?, ?>[initialCapacity];
    threshold = (int) Math.min(initialCapacity * loadFactor, MAX_ARRAY_SIZE + 1);
  }

  public Hashtable(int initialCapacity) {
    this(initialCapacity, 0.75f);
  }

  public Hashtable() {
    this(11, 0.75f);
  }

  public Hashtable(Map<? extends K, ? extends V> t) {
    this(Math.max(2 * t.size(), 11), 0.75f);
    putAll(t);
  }

  @Override
  public synchronized int size() {
    return count;
  }

  @Override
  public synchronized boolean isEmpty() {
    return count == 0;
  }

  @Override
  public synchronized Enumeration<K> keys() {
    return this.<K>getEnumeration(KEYS);
  }

  @Override
  public synchronized Enumeration<V> elements() {
    return this.<V>getEnumeration(VALUES);
  }

  public synchronized boolean contains(Object value) {
    if (value == null) {
      throw new NullPointerException();
    }
    Entry<?, ?>[] tab = table;
    for (int i = tab.length; i-- > 0;) {
      for (Entry<?, ?> e = tab[i]; e != null; e = e.next) {
        if (e.value.equals(value)) {
          return true;
        }
      }
    }
    return false;
  }

  @Override
  public boolean containsValue(Object value) {
    return contains(value);
  }

  @Override
  public synchronized boolean containsKey(Object key) {
    return getEntry(key) != null;
  }

  private Entry<?, ?> getEntry(Object key) {
    Entry<?, ?>[] tab = table;
    int hash = key.hashCode();
    int index = (hash & 0x7FFFFFFF) % tab.length;
    for (Entry<?, ?> e = tab[index]; e != null; e = e.next) {
      if ((e.hash == hash) && e.key.equals(key)) {
        return e;
      }
    }
    return null;
  }

  @Override
  @SuppressWarnings("unchecked")
  public synchronized V get(Object key) {
    Entry<?, ?> e = getEntry(key);
    return e == null ? null : (V) e.value;
  }

  @SuppressWarnings("unchecked")
  protected void rehash() {
    int oldCapacity = table.length;
    Entry<?, ?>[] oldMap = table;
    int newCapacity = (oldCapacity << 1) + 1;
    if (newCapacity - MAX_ARRAY_SIZE > 0) {
      if (oldCapacity == MAX_ARRAY_SIZE) {
        return;
      }
      newCapacity = MAX_ARRAY_SIZE;
    }
    Entry<?, ?>[] newMap = new Entry<?, ?>[newCapacity];
    modCount++;
    threshold = (int) Math.min(newCapacity * loadFactor, MAX_ARRAY_SIZE + 1);
    table = newMap;
    for (int i = oldCapacity; i-- > 0;) {
      for (Entry<K, V> old = (Entry<K, V>) oldMap[i]; old != null;) {
        Entry<K, V> e = old;
        old = old.next;
        int index = (e.hash & 0x7FFFFFFF) % newCapacity;
        e.next = (Entry<K, V>) newMap[index];
        newMap[index] = e;
      }
    }
  }

  @SuppressWarnings("unchecked")
  private void addEntry(int hash, K key, V value, int index) {
    Entry<?, ?>[] tab = table;
    if (count >= threshold) {
      rehash();
      tab = table;
      hash = key.hashCode();
      index = (hash & 0x7FFFFFFF) % tab.length;
    }
    Entry<K, V> e = (Entry<K, V>) tab[index];
    tab[index] = new Entry<>(hash, key, value, e);
    count++;
    modCount++;
  }

  @Override
  @SuppressWarnings("unchecked")
  public synchronized V put(K key, V value) {
    if (value == null) {
      throw new NullPointerException();
    }
    Entry<?, ?>[] tab = table;
    int hash = key.hashCode();
    int index = (hash & 0x7FFFFFFF) % tab.length;
    for (Entry<K, V> entry = (Entry<K, V>) tab[index]; entry != null; entry = entry.next) {
      if ((entry.hash == hash) && entry.key.equals(key)) {
        V old = entry.value;
        entry.value = value;
        return old;
      }
    }
    addEntry(hash, key, value, index);
    return null;
  }

  @Override
  @SuppressWarnings("unchecked")
  public synchronized V remove(Object key) {
    Entry<?, ?>[] tab = table;
    int hash = key.hashCode();
    int index = (hash & 0x7FFFFFFF) % tab.length;
    Entry<K, V> e = (Entry<K, V>) tab[index];
    for (Entry<K, V> prev = null; e != null; prev = e, e = e.next) {
      if ((e.hash == hash) && e.key.equals(key)) {
        if (prev != null) {
          prev.next = e.next;
        } else {
          tab[index] = e.next;
        }
        modCount++;
        count--;
        V oldValue = e.value;
        e.value = null;
        return oldValue;
      }
    }
    return null;
  }

  @Override
  public synchronized void putAll(Map<? extends K, ? extends V> t) {
    for (Map.Entry<? extends K, ? extends V> e : t.entrySet()) {
      put(e.getKey(), e.getValue());
    }
  }

  @Override
  public synchronized void clear() {
    Entry<?, ?>[] tab = table;
    for (int index = tab.length; --index >= 0;) {
      tab[index] = null;
    }
    modCount++;
    count = 0;
  }

  @Override
  @SuppressWarnings("unchecked")
  public synchronized Object clone() {
    try {
      Hashtable<K, V> t = (Hashtable<K, V>) super.clone();
      t.table = new Entry<?, ?>[table.length];
      for (int i = table.length; i-- > 0;) {
        t.table[i] = (table[i] != null) ? (Entry<?, ?>) table[i].copy() : null;
      }
      t.keySet = null;
      t.entrySet = null;
      t.values = null;
      t.modCount = 0;
      return t;
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
  }

  @Override
  public synchronized String toString() {
    int max = size() - 1;
    if (max == -1) {
      return "{}";
    }
    StringBuilder sb = new StringBuilder();
    Iterator<Map.Entry<K, V>> it = entrySet().iterator();
    sb.append('{');
    for (int i = 0;; i++) {
      Map.Entry<K, V> e = it.next();
      K key = e.getKey();
      V value = e.getValue();
      sb.append(key == this ? "(this Map)" : key.toString());
      sb.append('=');
      sb.append(value == this ? "(this Map)" : value.toString());
      if (i == max) {
        return sb.append('}').toString();
      }
      sb.append(", ");
    }
  }

  private <T> Enumeration<T> getEnumeration(int type) {
    return new Enumerator<>(type, false);
  }

  private <T> Iterator<T> getIterator(int type) {
    return new Enumerator<>(type, true);
  }

  @Override
  public Set<K> keySet() {
    if (keySet == null) {
      keySet = new KeySet();
    }
    return keySet;
  }

  private class KeySet extends AbstractSet<K> {
    @Override
    public Iterator<K> iterator() {
      return getIterator(KEYS);
    }

    @Override
    public int size() {
      return count;
    }

    @Override
    public boolean contains(Object o) {
      return containsKey(o);
    }

    @Override
    public boolean remove(Object o) {
      return Hashtable.this.remove(o) != null;
    }

    @Override
    public void clear() {
      Hashtable.this.clear();
    }
  }

  @Override
  public Set<Map.Entry<K, V>> entrySet() {
    if (entrySet == null) {
      entrySet = new EntrySet();
    }
    return entrySet;
  }

  private class EntrySet extends AbstractSet<Map.Entry<K, V>> {
    @Override
    public Iterator<Map.Entry<K, V>> iterator() {
      return getIterator(ENTRIES);
    }

    @Override
    public boolean add(Map.Entry<K, V> o) {
      return super.add(o);
    }

    @Override
    public boolean contains(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Map.Entry<?, ?> entry = (Map.Entry<?, ?>) o;
      Object key = entry.getKey();
      synchronized (Hashtable.this) {
        Entry<?, ?> e = getEntry(key);
        return e != null && e.equals(entry);
      }
    }

    @Override
    @SuppressWarnings("unchecked")
    public boolean remove(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Map.Entry<?, ?> entry = (Map.Entry<?, ?>) o;
      synchronized (Hashtable.this) {
        Entry<?, ?> e = getEntry(entry.getKey());
        if (e == null || !e.equals(entry)) {
          return false;
        }
        Hashtable.this.remove(entry.getKey());
        return true;
      }
    }

    @Override
    public int size() {
      return count;
    }

    @Override
    public void clear() {
      Hashtable.this.clear();
    }
  }

  @Override
  public Collection<V> values() {
    if (values == null) {
      values = new ValueCollection();
    }
    return values;
  }

  private class ValueCollection extends AbstractCollection<V> {
    @Override
    public Iterator<V> iterator() {
      return getIterator(VALUES);
    }

    @Override
    public int size() {
      return count;
    }

    @Override
    public boolean contains(Object o) {
      return containsValue(o);
    }

    @Override
    public void clear() {
      Hashtable.this.clear();
    }
  }

  @Override
  public synchronized boolean equals(Object o) {
    if (o == this) {
      return true;
    }
    if (!(o instanceof Map)) {
      return false;
    }
    Map<?, ?> t = (Map<?, ?>) o;
    if (t.size() != size()) {
      return false;
    }
    try {
      for (Map.Entry<K, V> e : entrySet()) {
        K key = e.getKey();
        V value = e.getValue();
        if (!value.equals(t.get(key))) {
          return false;
        }
      }
    } catch (ClassCastException | NullPointerException unused) {
      return false;
    }
    return true;
  }

  @Override
  public synchronized int hashCode() {
    int h = 0;
    if (count == 0 || loadFactor < 0) {
      return h;
    }
    // A negative load factor marks the computation in progress: a table that holds itself
    // contributes nothing instead of recursing.
    loadFactor = -loadFactor;
    Entry<?, ?>[] tab = table;
    for (Entry<?, ?> entry : tab) {
      for (Entry<?, ?> e = entry; e != null; e = e.next) {
        h += e.hashCode();
      }
    }
    loadFactor = -loadFactor;
    return h;
  }

  @Override
  @SuppressWarnings("unchecked")
  public synchronized V getOrDefault(Object key, V defaultValue) {
    V result = get(key);
    return (null == result) ? defaultValue : result;
  }

  @Override
  public synchronized V putIfAbsent(K key, V value) {
    Objects.requireNonNull(value);
    V old = get(key);
    if (old == null) {
      put(key, value);
    }
    return old;
  }

  /** A key, its value, its hash code and the next entry of its bucket. */
  private static class Entry<K, V> implements Map.Entry<K, V> {
    final int hash;
    final K key;
    V value;
    Entry<K, V> next;

    Entry(int hash, K key, V value, Entry<K, V> next) {
      this.hash = hash;
      this.key = key;
      this.value = value;
      this.next = next;
    }

    @SuppressWarnings("unchecked")
    protected Object clone() {
      return copy();
    }

    Entry<K, V> copy() {
      return new Entry<>(hash, key, value, (next == null ? null : next.copy()));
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
      if (value == null) {
        throw new NullPointerException();
      }
      V oldValue = this.value;
      this.value = value;
      return oldValue;
    }

    @Override
    public boolean equals(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Map.Entry<?, ?> e = (Map.Entry<?, ?>) o;
      return (key == null ? e.getKey() == null : key.equals(e.getKey()))
          && (value == null ? e.getValue() == null : value.equals(e.getValue()));
    }

    @Override
    public int hashCode() {
      return hash ^ Objects.hashCode(value);
    }

    @Override
    public String toString() {
      return key.toString() + "=" + value.toString();
    }
  }

  private static final int KEYS = 0;
  private static final int VALUES = 1;
  private static final int ENTRIES = 2;

  /** Walks the buckets from the last to the first, each chain from its head. */
  private class Enumerator<T> implements Enumeration<T>, Iterator<T> {
    final Entry<?, ?>[] tab = Hashtable.this.table;
    int index = tab.length;
    Entry<?, ?> entry;
    Entry<?, ?> lastReturned;
    final int type;
    final boolean iterator;
    int expectedModCount = Hashtable.this.modCount;

    Enumerator(int type, boolean iterator) {
      this.type = type;
      this.iterator = iterator;
    }

    @Override
    public boolean hasMoreElements() {
      Entry<?, ?> e = entry;
      int i = index;
      Entry<?, ?>[] t = tab;
      while (e == null && i > 0) {
        e = t[--i];
      }
      entry = e;
      index = i;
      return e != null;
    }

    @Override
    @SuppressWarnings("unchecked")
    public T nextElement() {
      Entry<?, ?> et = entry;
      int i = index;
      Entry<?, ?>[] t = tab;
      while (et == null && i > 0) {
        et = t[--i];
      }
      entry = et;
      index = i;
      if (et != null) {
        Entry<?, ?> e = lastReturned = entry;
        entry = e.next;
        return type == KEYS ? (T) e.key : (type == VALUES ? (T) e.value : (T) e);
      }
      throw new NoSuchElementException("Hashtable Enumerator");
    }

    @Override
    public boolean hasNext() {
      return hasMoreElements();
    }

    @Override
    public T next() {
      if (Hashtable.this.modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      return nextElement();
    }

    @Override
    public void remove() {
      if (!iterator) {
        throw new UnsupportedOperationException();
      }
      if (lastReturned == null) {
        throw new IllegalStateException("Hashtable Enumerator");
      }
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      synchronized (Hashtable.this) {
        Entry<?, ?>[] t = Hashtable.this.table;
        int index = (lastReturned.hash & 0x7FFFFFFF) % t.length;
        @SuppressWarnings("unchecked")
        Entry<K, V> e = (Entry<K, V>) t[index];
        for (Entry<K, V> prev = null; e != null; prev = e, e = e.next) {
          if (e == lastReturned) {
            if (prev == null) {
              t[index] = e.next;
            } else {
              prev.next = e.next;
            }
            expectedModCount++;
            lastReturned = null;
            Hashtable.this.modCount++;
            Hashtable.this.count--;
            return;
          }
        }
        throw new ConcurrentModificationException();
      }
    }
  }
}
