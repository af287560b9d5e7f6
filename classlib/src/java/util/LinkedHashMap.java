package java.util;

import java.util.function.BiConsumer;

/**
 * A HashMap that also links its entries in insertion order, or in access order (least recently
 * reached first) when asked; iteration follows the links. removeEldestEntry may drop the
 * eldest entry after each insertion.
 */
public class LinkedHashMap<K, V> extends HashMap<K, V> implements Map<K, V> {
  /** A node of the map that also knows its neighbours in the iteration order. */
  static class Entry<K, V> extends HashMap.Node<K, V> {
    Entry<K, V> before;
    Entry<K, V> after;

    Entry(int hash, K key, V value, Node<K, V> next) {
      super(hash, key, value, next);
    }
  }

  transient Entry<K, V> head;
  transient Entry<K, V> tail;
  final boolean accessOrder;

  public LinkedHashMap(int initialCapacity, float loadFactor) {
    super(initialCapacity, loadFactor);
    accessOrder = false;
  }

  public LinkedHashMap(int initialCapacity) {
    super(initialCapacity);
    accessOrder = false;
  }

  public LinkedHashMap() {
    super();
    accessOrder = false;
  }

  public LinkedHashMap(Map<? extends K, ? extends V> m) {
    super();
    accessOrder = false;
    putMapEntries(m);
  }

  public LinkedHashMap(int initialCapacity, float loadFactor, boolean accessOrder) {
    super(initialCapacity, loadFactor);
    this.accessOrder = accessOrder;
  }

  private void linkLast(Entry<K, V> p) {
    Entry<K, V> last = tail;
    tail = p;
    if (last == null) {
      head = p;
    } else {
      p.before = last;
      last.after = p;
    }
  }

  /** Puts q in p's place in the iteration order. */
  private void transferLinks(Entry<K, V> p, Entry<K, V> q) {
    Entry<K, V> b = q.before = p.before;
    Entry<K, V> a = q.after = p.after;
    if (b == null) {
      head = q;
    } else {
      b.after = q;
    }
    if (a == null) {
      tail = q;
    } else {
      a.before = q;
    }
  }

  @Override
  Node<K, V> replacementNode(Node<K, V> p, Node<K, V> next) {
    Entry<K, V> q = new Entry<>(p.hash, p.key, p.value, next);
    transferLinks((Entry<K, V>) p, q);
    return q;
  }

  @Override
  TreeNode<K, V> newTreeNode(int hash, K key, V value, Node<K, V> next) {
    TreeNode<K, V> p = new TreeNode<>(hash, key, value, next);
    linkLast(p);
    return p;
  }

  @Override
  TreeNode<K, V> replacementTreeNode(Node<K, V> p, Node<K, V> next) {
    TreeNode<K, V> q = new TreeNode<>(p.hash, p.key, p.value, next);
    transferLinks((Entry<K, V>) p, q);
    return q;
  }

  @Override
  Node<K, V> newNode(int hash, K key, V value, Node<K, V> next) {
    Entry<K, V> p = new Entry<>(hash, key, value, next);
    linkLast(p);
    return p;
  }

  @Override
  void afterNodeRemoval(Node<K, V> e) {
    Entry<K, V> p = (Entry<K, V>) e;
    Entry<K, V> b = p.before;
    Entry<K, V> a = p.after;
    p.before = p.after = null;
    if (b == null) {
      head = a;
    } else {
      b.after = a;
    }
    if (a == null) {
      tail = b;
    } else {
      a.before = b;
    }
  }

  @Override
  void afterNodeInsertion() {
    Entry<K, V> first = head;
    if (first != null && removeEldestEntry(first)) {
      K key = first.key;
      removeNode(hash(key), key, null, false);
    }
  }

  /** In access order, moves the node reached to the end. */
  @Override
  void afterNodeAccess(Node<K, V> e) {
    if (accessOrder && tail != e) {
      Entry<K, V> p = (Entry<K, V>) e;
      afterNodeRemoval(p);
      linkLast(p);
      ++modCount;
    }
  }

  @Override
  void reinitialize() {
    super.reinitialize();
    head = tail = null;
  }

  protected boolean removeEldestEntry(Map.Entry<K, V> eldest) {
    return false;
  }

  @Override
  public boolean containsValue(Object value) {
    for (Entry<K, V> e = head; e != null; e = e.after) {
      if (Objects.equals(value, e.value)) {
        return true;
      }
    }
    return false;
  }

  @Override
  public V get(Object key) {
    Node<K, V> e = getNode(key);
    if (e == null) {
      return null;
    }
    afterNodeAccess(e);
    return e.value;
  }

  @Override
  public V getOrDefault(Object key, V defaultValue) {
    Node<K, V> e = getNode(key);
    if (e == null) {
      return defaultValue;
    }
    afterNodeAccess(e);
    return e.value;
  }

  @Override
  public void clear() {
    super.clear();
    head = tail = null;
  }

  @Override
  public void forEach(BiConsumer<? super K, ? super V> action) {
    Objects.requireNonNull(action);
    int mc = modCount;
    for (Entry<K, V> e = head; e != null; e = e.after) {
      action.accept(e.key, e.value);
    }
    if (modCount != mc) {
      throw new ConcurrentModificationException();
    }
  }

  /** Walks the links from the eldest entry. */
  abstract class LinkedHashIterator {
    Entry<K, V> next = head;
    Entry<K, V> current;
    int expectedModCount = modCount;

    public final boolean hasNext() {
      return next != null;
    }

    final Entry<K, V> nextNode() {
      Entry<K, V> e = next;
      if (modCount != expectedModCount) {
        throw new ConcurrentModificationException();
      }
      if (e == null) {
        throw new NoSuchElementException();
      }
      current = e;
      next = e.after;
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

  @Override
  Iterator<K> newKeyIterator() {
    class KeyIterator extends LinkedHashIterator implements Iterator<K> {
      @Override
      public K next() {
        return nextNode().key;
      }
    }
    return new KeyIterator();
  }

  @Override
  Iterator<V> newValueIterator() {
    class ValueIterator extends LinkedHashIterator implements Iterator<V> {
      @Override
      public V next() {
        return nextNode().value;
      }
    }
    return new ValueIterator();
  }

  @Override
  Iterator<Map.Entry<K, V>> newEntryIterator() {
    class EntryIterator extends LinkedHashIterator implements Iterator<Map.Entry<K, V>> {
      @Override
      public Map.Entry<K, V> next() {
        return nextNode();
      }
    }
    return new EntryIterator();
  }
}
