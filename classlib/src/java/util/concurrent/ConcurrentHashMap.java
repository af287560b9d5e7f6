package java.util.concurrent;

import java.util.AbstractMap;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Enumeration;
import java.util.Iterator;
import java.util.Map;
import java.util.NoSuchElementException;
import java.util.Set;
import java.util.function.BiConsumer;
import java.util.function.BiFunction;
import java.util.function.Consumer;
import java.util.function.DoubleBinaryOperator;
import java.util.function.Function;
import java.util.function.IntBinaryOperator;
import java.util.function.LongBinaryOperator;
import java.util.function.ToDoubleBiFunction;
import java.util.function.ToDoubleFunction;
import java.util.function.ToIntBiFunction;
import java.util.function.ToIntFunction;
import java.util.function.ToLongBiFunction;
import java.util.function.ToLongFunction;
import sun.misc.Unsafe;

/**
 * A hash table whose reads take no lock and whose writers lock one bin at a time.
 *
 * <p>The table's length is a power of two; a key's bin is its spread hash masked by the length.
 * A write to an empty bin installs its node by compare-and-swap; a write to a non-empty bin
 * locks the bin's first node and appends at the tail. The element count is a base counter plus
 * an array of cells that contended threads add to instead. When the count reaches three
 * quarters of the length, one thread moves the bins to a table twice as long, last bin first;
 * each moved bin is replaced by a forwarding node that sends readers and writers to the new
 * table. A bin that reaches eight nodes in a table under 64 bins grows the table instead. The
 * order of keys in a moved bin follows from that move: the longest run at the bin's end that
 * goes to one side keeps its order, the nodes before it are taken in turn and put at the head of
 * their side's list. Iteration walks the bins from the first.
 *
 * <p>A compute function that changes its own bin gets IllegalStateException "Recursive update"
 * where that would lose or corrupt a mapping, and so does one whose additions elsewhere would
 * move the table while its caller holds a bin: the move is refused before any bin has moved.
 *
 * <p>The bulk operations with a parallelism threshold run in the calling thread, in iteration
 * order.
 */
public class ConcurrentHashMap<K, V> extends AbstractMap<K, V>
    implements ConcurrentMap<K, V>, java.io.Serializable {
  private static final long serialVersionUID = 7249069246763182397L;

  private static final int MAXIMUM_CAPACITY = 1 << 30;
  private static final int DEFAULT_CAPACITY = 16;
  private static final int TREEIFY_THRESHOLD = 8;
  private static final int MIN_TREEIFY_CAPACITY = 64;
  private static final int MOVED = -1;
  private static final int RESERVED = -3;
  private static final int HASH_BITS = 0x7fffffff;

  private static final Unsafe U = Unsafe.getUnsafe();
  private static final long ABASE = U.arrayBaseOffset(Node[].class);
  private static final int ASHIFT =
      31 - Integer.numberOfLeadingZeros(U.arrayIndexScale(Node[].class));
  private static final long SIZECTL;
  private static final long BASECOUNT;
  private static final long CELLVALUE;

  static {
    try {
      SIZECTL = U.objectFieldOffset(ConcurrentHashMap.class.getDeclaredField("sizeCtl"));
      BASECOUNT = U.objectFieldOffset(ConcurrentHashMap.class.getDeclaredField("baseCount"));
      CELLVALUE = U.objectFieldOffset(CounterCell.class.getDeclaredField("value"));
    } catch (NoSuchFieldException e) {
      throw new Error(e);
    }
  }

  /** The bins; null until the first insertion. */
  private transient volatile Node<K, V>[] table;
  /** Before the table exists: its length. Then: the count that moves it. -1 while moving. */
  private transient volatile int sizeCtl;
  private transient volatile long baseCount;
  private transient volatile CounterCell[] counterCells;

  private transient KeySetView<K, V> keySet;
  private transient ValuesView<K, V> values;
  private transient EntrySetView<K, V> entrySet;

  /** A mapping of a bin's list. */
  static class Node<K, V> implements Map.Entry<K, V> {
    final int hash;
    final K key;
    volatile V val;
    volatile Node<K, V> next;

    Node(int hash, K key, V val, Node<K, V> next) {
      this.hash = hash;
      this.key = key;
      this.val = val;
      this.next = next;
    }

    @Override
    public final K getKey() {
      return key;
    }

    @Override
    public final V getValue() {
      return val;
    }

    @Override
    public final int hashCode() {
      return key.hashCode() ^ val.hashCode();
    }

    @Override
    public final String toString() {
      return key + "=" + val;
    }

    @Override
    public final V setValue(V value) {
      throw new UnsupportedOperationException();
    }

    @Override
    public final boolean equals(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Object k = ((Map.Entry<?, ?>) o).getKey();
      Object v = ((Map.Entry<?, ?>) o).getValue();
      Object u = val;
      return k != null && v != null && (k == key || k.equals(key)) && (v == u || v.equals(u));
    }
  }

  /** The mark of a bin already moved to {@code nextTable}. */
  static final class ForwardingNode<K, V> extends Node<K, V> {
    final Node<K, V>[] nextTable;

    ForwardingNode(Node<K, V>[] nextTable) {
      super(MOVED, null, null, null);
      this.nextTable = nextTable;
    }
  }

  /** Holds an empty bin, locked, while a compute function runs for a key of it. */
  static final class ReservationNode<K, V> extends Node<K, V> {
    ReservationNode() {
      super(RESERVED, null, null, null);
    }
  }

  /** A cell of the spread counter. */
  static final class CounterCell {
    volatile long value;

    CounterCell(long x) {
      value = x;
    }
  }

  static final int spread(int h) {
    return (h ^ (h >>> 16)) & HASH_BITS;
  }

  private static final int tableSizeFor(int c) {
    int n = -1 >>> Integer.numberOfLeadingZeros(c - 1);
    return (n < 0) ? 1 : (n >= MAXIMUM_CAPACITY) ? MAXIMUM_CAPACITY : n + 1;
  }

  @SuppressWarnings("unchecked")
  static final <K, V> Node<K, V> tabAt(Node<K, V>[] tab, int i) {
    return (Node<K, V>) U.getObjectVolatile(tab, ((long) i << ASHIFT) + ABASE);
  }

  static final <K, V> boolean casTabAt(Node<K, V>[] tab, int i, Node<K, V> c, Node<K, V> v) {
    return U.compareAndSwapObject(tab, ((long) i << ASHIFT) + ABASE, c, v);
  }

  static final <K, V> void setTabAt(Node<K, V>[] tab, int i, Node<K, V> v) {
    U.putObjectVolatile(tab, ((long) i << ASHIFT) + ABASE, v);
  }

  public ConcurrentHashMap() {
  }

  public ConcurrentHashMap(int initialCapacity) {
    this(initialCapacity, 0.75f, 1);
  }

  public ConcurrentHashMap(Map<? extends K, ? extends V> m) {
    this.sizeCtl = DEFAULT_CAPACITY;
    putAll(m);
  }

  public ConcurrentHashMap(int initialCapacity, float loadFactor) {
    this(initialCapacity, loadFactor, 1);
  }

  public ConcurrentHashMap(int initialCapacity, float loadFactor, int concurrencyLevel) {
    if (!(loadFactor > 0.0f) || initialCapacity < 0 || concurrencyLevel <= 0) {
      throw new IllegalArgumentException();
    }
    if (initialCapacity < concurrencyLevel) {
      initialCapacity = concurrencyLevel;
    }
    long size = (long) (1.0 + (long) initialCapacity / loadFactor);
    this.sizeCtl = (size >= (long) MAXIMUM_CAPACITY) ? MAXIMUM_CAPACITY : tableSizeFor((int) size);
  }

  // ---- The table ----

  @SuppressWarnings("unchecked")
  private Node<K, V>[] initTable() {
    Node<K, V>[] tab;
    int sc;
    while ((tab = table) == null || tab.length == 0) {
      if ((sc = sizeCtl) < 0) {
        Thread.yield(); // another thread makes it
      } else if (U.compareAndSwapInt(this, SIZECTL, sc, -1)) {
        try {
          if ((tab = table) == null || tab.length == 0) {
            int n = (sc > 0) ? sc : DEFAULT_CAPACITY;
            tab = (Node<K, V>[]) new Node<?, ?>[n];
            table = tab;
            sc = n - (n >>> 2);
          }
        } finally {
          sizeCtl = sc;
        }
        break;
      }
    }
    return tab;
  }

  /** Whether this thread holds the lock of one of the table's bins (inside a compute). */
  private static <K, V> boolean holdsBinLock(Node<K, V>[] tab) {
    for (int i = 0; i < tab.length; i++) {
      Node<K, V> f = tabAt(tab, i);
      if (f != null && f.hash != MOVED && Thread.holdsLock(f)) {
        return true;
      }
    }
    return false;
  }

  /**
   * Moves {@code tab}, the current table, into one twice as long; the caller has set sizeCtl
   * to -1 and this restores it.
   */
  @SuppressWarnings("unchecked")
  private void transfer(Node<K, V>[] tab, int oldCtl) {
    int n = tab.length;
    if (holdsBinLock(tab)) {
      // A compute function of this thread added to the table: moving the bin it holds would
      // lose its caller's change, so the table stays as it is and the function fails.
      sizeCtl = oldCtl;
      throw recursiveUpdate();
    }
    Node<K, V>[] nextTab = (Node<K, V>[]) new Node<?, ?>[n << 1];
    ForwardingNode<K, V> fwd = new ForwardingNode<K, V>(nextTab);
    for (int i = n - 1; i >= 0;) {
      Node<K, V> f = tabAt(tab, i);
      if (f == null) {
        if (casTabAt(tab, i, null, fwd)) {
          i--;
        }
        continue;
      }
      synchronized (f) {
        if (tabAt(tab, i) != f) {
          continue;
        }
        if (f.hash == RESERVED) {
          continue; // a compute in another thread holds it: wait for the lock again
        }
        int runBit = f.hash & n;
        Node<K, V> lastRun = f;
        for (Node<K, V> p = f.next; p != null; p = p.next) {
          int b = p.hash & n;
          if (b != runBit) {
            runBit = b;
            lastRun = p;
          }
        }
        Node<K, V> ln = runBit == 0 ? lastRun : null;
        Node<K, V> hn = runBit == 0 ? null : lastRun;
        for (Node<K, V> p = f; p != lastRun; p = p.next) {
          if ((p.hash & n) == 0) {
            ln = new Node<K, V>(p.hash, p.key, p.val, ln);
          } else {
            hn = new Node<K, V>(p.hash, p.key, p.val, hn);
          }
        }
        setTabAt(nextTab, i, ln);
        setTabAt(nextTab, i + n, hn);
        setTabAt(tab, i, fwd);
        i--;
      }
    }
    table = nextTab;
    int m = n << 1;
    sizeCtl = m - (m >>> 2);
  }

  /** Grows the table to hold {@code size} elements without a move. */
  private void tryPresize(int size) {
    int c = (size >= (MAXIMUM_CAPACITY >>> 1)) ? MAXIMUM_CAPACITY
        : tableSizeFor(size + (size >>> 1) + 1);
    int sc;
    while ((sc = sizeCtl) >= 0) {
      Node<K, V>[] tab = table;
      int n;
      if (tab == null || (n = tab.length) == 0) {
        n = (sc > c) ? sc : c;
        if (U.compareAndSwapInt(this, SIZECTL, sc, -1)) {
          try {
            if (table == tab) {
              @SuppressWarnings("unchecked")
              Node<K, V>[] nt = (Node<K, V>[]) new Node<?, ?>[n];
              table = nt;
              sc = n - (n >>> 2);
            }
          } finally {
            sizeCtl = sc;
          }
        }
      } else if (c <= sc || n >= MAXIMUM_CAPACITY) {
        break;
      } else if (tab == table && U.compareAndSwapInt(this, SIZECTL, sc, -1)) {
        transfer(tab, sc);
      }
    }
  }

  /** A bin of {@code binCount} nodes grows a small table. */
  private void treeifyBin(Node<K, V>[] tab) {
    if (tab != null && tab.length < MIN_TREEIFY_CAPACITY) {
      tryPresize(tab.length << 1);
    }
    // In larger tables long bins stay lists.
  }

  // ---- The counter ----

  private static int probe() {
    long id = Thread.currentThread().getId();
    int h = (int) (id ^ (id >>> 32)) * 0x9e3779b9;
    return h ^ (h >>> 16);
  }

  private void addCount(long x, int check) {
    CounterCell[] cs = counterCells;
    long b = baseCount;
    if (cs != null || !U.compareAndSwapLong(this, BASECOUNT, b, b + x)) {
      addToCells(x);
    }
    if (check >= 0) {
      Node<K, V>[] tab;
      int sc;
      long s = sumCount();
      while (s >= (long) (sc = sizeCtl) && (tab = table) != null
             && tab.length < MAXIMUM_CAPACITY) {
        if (sc < 0) {
          break; // another thread moves the table
        }
        if (!U.compareAndSwapInt(this, SIZECTL, sc, -1)) {
          continue;
        }
        if (tab != table) {
          sizeCtl = sc;
          continue;
        }
        transfer(tab, sc);
        s = sumCount();
      }
    }
  }

  private void addToCells(long x) {
    for (;;) {
      CounterCell[] cs = counterCells;
      if (cs == null) {
        synchronized (this) {
          if (counterCells == null) {
            int n = Integer.highestOneBit(Math.max(1, Runtime.getRuntime().availableProcessors()));
            n = Math.min(n << 1, 64);
            CounterCell[] made = new CounterCell[n];
            for (int i = 0; i < n; i++) {
              made[i] = new CounterCell(0);
            }
            counterCells = made;
          }
        }
        continue;
      }
      CounterCell c = cs[probe() & (cs.length - 1)];
      long v = c.value;
      if (U.compareAndSwapLong(c, CELLVALUE, v, v + x)) {
        return;
      }
      long b = baseCount;
      if (U.compareAndSwapLong(this, BASECOUNT, b, b + x)) {
        return;
      }
    }
  }

  final long sumCount() {
    long sum = baseCount;
    CounterCell[] cs = counterCells;
    if (cs != null) {
      for (CounterCell c : cs) {
        sum += c.value;
      }
    }
    return sum;
  }

  // ---- Reads ----

  private static <K, V> Node<K, V> find(Node<K, V>[] tab, int h, Object key) {
    outer:
    for (;;) {
      int n;
      Node<K, V> e;
      if (tab == null || (n = tab.length) == 0 || (e = tabAt(tab, (n - 1) & h)) == null) {
        return null;
      }
      for (;;) {
        if (e.hash == MOVED) {
          tab = ((ForwardingNode<K, V>) e).nextTable;
          continue outer;
        }
        if (e.hash == h) {
          K ek = e.key;
          if (ek == key || (ek != null && key.equals(ek))) {
            return e;
          }
        }
        if ((e = e.next) == null) {
          return null;
        }
      }
    }
  }

  @Override
  public V get(Object key) {
    Node<K, V> e = find(table, spread(key.hashCode()), key);
    return e == null ? null : e.val;
  }

  @Override
  public boolean containsKey(Object key) {
    return get(key) != null;
  }

  @Override
  public boolean containsValue(Object value) {
    if (value == null) {
      throw new NullPointerException();
    }
    for (Node<K, V> p : new Traverser<K, V>(table)) {
      V v = p.val;
      if (v == value || (v != null && value.equals(v))) {
        return true;
      }
    }
    return false;
  }

  @Override
  public V getOrDefault(Object key, V defaultValue) {
    V v = get(key);
    return v == null ? defaultValue : v;
  }

  @Override
  public int size() {
    long n = sumCount();
    return (n < 0L) ? 0 : (n > (long) Integer.MAX_VALUE) ? Integer.MAX_VALUE : (int) n;
  }

  @Override
  public boolean isEmpty() {
    return sumCount() <= 0L;
  }

  public long mappingCount() {
    long n = sumCount();
    return (n < 0L) ? 0L : n;
  }

  // ---- Writes ----

  private static IllegalStateException recursiveUpdate() {
    return new IllegalStateException("Recursive update");
  }

  @Override
  public V put(K key, V value) {
    return putVal(key, value, false);
  }

  @Override
  public V putIfAbsent(K key, V value) {
    return putVal(key, value, true);
  }

  final V putVal(K key, V value, boolean onlyIfAbsent) {
    if (key == null || value == null) {
      throw new NullPointerException();
    }
    int hash = spread(key.hashCode());
    int binCount = 0;
    Node<K, V>[] tab = table;
    for (;;) {
      Node<K, V> f;
      int n, i;
      if (tab == null || (n = tab.length) == 0) {
        tab = initTable();
      } else if ((f = tabAt(tab, i = (n - 1) & hash)) == null) {
        if (casTabAt(tab, i, null, new Node<K, V>(hash, key, value, null))) {
          break;
        }
      } else if (f.hash == MOVED) {
        tab = ((ForwardingNode<K, V>) f).nextTable;
      } else {
        V oldVal = null;
        synchronized (f) {
          if (tabAt(tab, i) == f) {
            if (f.hash == RESERVED) {
              throw recursiveUpdate();
            }
            binCount = 1;
            for (Node<K, V> e = f;; ++binCount) {
              K ek;
              if (e.hash == hash && ((ek = e.key) == key || key.equals(ek))) {
                oldVal = e.val;
                if (!onlyIfAbsent) {
                  e.val = value;
                }
                break;
              }
              Node<K, V> pred = e;
              if ((e = e.next) == null) {
                pred.next = new Node<K, V>(hash, key, value, null);
                break;
              }
            }
          }
        }
        if (binCount != 0) {
          if (binCount >= TREEIFY_THRESHOLD) {
            treeifyBin(tab);
          }
          if (oldVal != null) {
            return oldVal;
          }
          break;
        }
      }
    }
    addCount(1L, binCount);
    return null;
  }

  @Override
  public void putAll(Map<? extends K, ? extends V> m) {
    tryPresize(m.size());
    for (Map.Entry<? extends K, ? extends V> e : m.entrySet()) {
      putVal(e.getKey(), e.getValue(), false);
    }
  }

  @Override
  public V remove(Object key) {
    return replaceNode(key, null, null);
  }

  @Override
  public boolean remove(Object key, Object value) {
    if (key == null) {
      throw new NullPointerException();
    }
    return value != null && replaceNode(key, null, value) != null;
  }

  @Override
  public boolean replace(K key, V oldValue, V newValue) {
    if (key == null || oldValue == null || newValue == null) {
      throw new NullPointerException();
    }
    return replaceNode(key, newValue, oldValue) != null;
  }

  @Override
  public V replace(K key, V value) {
    if (key == null || value == null) {
      throw new NullPointerException();
    }
    return replaceNode(key, value, null);
  }

  /**
   * Replaces the key's value by {@code value}, or removes the mapping when it is null, if the
   * key is mapped (to {@code cv} when that is not null). Answers the old value, or null.
   */
  final V replaceNode(Object key, V value, Object cv) {
    int hash = spread(key.hashCode());
    Node<K, V>[] tab = table;
    for (;;) {
      Node<K, V> f;
      int n, i;
      if (tab == null || (n = tab.length) == 0 || (f = tabAt(tab, i = (n - 1) & hash)) == null) {
        return null;
      }
      if (f.hash == MOVED) {
        tab = ((ForwardingNode<K, V>) f).nextTable;
        continue;
      }
      V oldVal = null;
      boolean validated = false;
      synchronized (f) {
        if (tabAt(tab, i) == f) {
          if (f.hash == RESERVED) {
            throw recursiveUpdate();
          }
          validated = true;
          for (Node<K, V> e = f, pred = null; e != null; pred = e, e = e.next) {
            K ek;
            if (e.hash == hash && ((ek = e.key) == key || key.equals(ek))) {
              V ev = e.val;
              if (cv == null || cv == ev || cv.equals(ev)) {
                oldVal = ev;
                if (value != null) {
                  e.val = value;
                } else if (pred != null) {
                  pred.next = e.next;
                } else {
                  setTabAt(tab, i, e.next);
                }
              }
              break;
            }
          }
        }
      }
      if (validated) {
        if (oldVal != null && value == null) {
          addCount(-1L, -1);
        }
        return oldVal;
      }
    }
  }

  @Override
  public void clear() {
    long delta = 0L;
    int i = 0;
    Node<K, V>[] tab = table;
    while (tab != null && i < tab.length) {
      Node<K, V> f = tabAt(tab, i);
      if (f == null) {
        ++i;
      } else if (f.hash == MOVED) {
        tab = ((ForwardingNode<K, V>) f).nextTable;
        i = 0;
      } else {
        synchronized (f) {
          if (tabAt(tab, i) == f) {
            if (f.hash == RESERVED) {
              throw recursiveUpdate();
            }
            for (Node<K, V> p = f; p != null; p = p.next) {
              --delta;
            }
            setTabAt(tab, i++, null);
          }
        }
      }
    }
    if (delta != 0L) {
      addCount(delta, -1);
    }
  }

  @Override
  public V computeIfAbsent(K key, Function<? super K, ? extends V> mappingFunction) {
    if (key == null || mappingFunction == null) {
      throw new NullPointerException();
    }
    int h = spread(key.hashCode());
    V val = null;
    int binCount = 0;
    Node<K, V>[] tab = table;
    for (;;) {
      Node<K, V> f;
      int n, i;
      if (tab == null || (n = tab.length) == 0) {
        tab = initTable();
      } else if ((f = tabAt(tab, i = (n - 1) & h)) == null) {
        Node<K, V> r = new ReservationNode<K, V>();
        synchronized (r) {
          if (casTabAt(tab, i, null, r)) {
            binCount = 1;
            Node<K, V> node = null;
            try {
              if ((val = mappingFunction.apply(key)) != null) {
                node = new Node<K, V>(h, key, val, null);
              }
            } finally {
              setTabAt(tab, i, node);
            }
          }
        }
        if (binCount != 0) {
          break;
        }
      } else if (f.hash == MOVED) {
        tab = ((ForwardingNode<K, V>) f).nextTable;
      } else {
        boolean added = false;
        synchronized (f) {
          if (tabAt(tab, i) == f) {
            if (f.hash == RESERVED) {
              throw recursiveUpdate();
            }
            binCount = 1;
            for (Node<K, V> e = f;; ++binCount) {
              K ek;
              if (e.hash == h && ((ek = e.key) == key || key.equals(ek))) {
                val = e.val;
                break;
              }
              Node<K, V> pred = e;
              if ((e = e.next) == null) {
                if ((val = mappingFunction.apply(key)) != null) {
                  if (pred.next != null || tabAt(tab, i) != f) {
                    throw recursiveUpdate();
                  }
                  added = true;
                  pred.next = new Node<K, V>(h, key, val, null);
                }
                break;
              }
            }
          }
        }
        if (binCount != 0) {
          if (binCount >= TREEIFY_THRESHOLD) {
            treeifyBin(tab);
          }
          if (!added) {
            return val;
          }
          break;
        }
      }
    }
    if (val != null) {
      addCount(1L, binCount);
    }
    return val;
  }

  @Override
  public V computeIfPresent(K key,
                            BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    if (key == null || remappingFunction == null) {
      throw new NullPointerException();
    }
    int h = spread(key.hashCode());
    V val = null;
    int delta = 0;
    int binCount = 0;
    Node<K, V>[] tab = table;
    for (;;) {
      Node<K, V> f;
      int n, i;
      if (tab == null || (n = tab.length) == 0) {
        tab = initTable();
      } else if ((f = tabAt(tab, i = (n - 1) & h)) == null) {
        break;
      } else if (f.hash == MOVED) {
        tab = ((ForwardingNode<K, V>) f).nextTable;
      } else {
        synchronized (f) {
          if (tabAt(tab, i) == f) {
            if (f.hash == RESERVED) {
              throw recursiveUpdate();
            }
            binCount = 1;
            for (Node<K, V> e = f, pred = null;; ++binCount) {
              K ek;
              if (e.hash == h && ((ek = e.key) == key || key.equals(ek))) {
                val = remappingFunction.apply(key, e.val);
                if (val != null) {
                  e.val = val;
                } else {
                  unlink(tab, i, f, pred, e);
                  delta = -1;
                }
                break;
              }
              pred = e;
              if ((e = e.next) == null) {
                break;
              }
            }
          }
        }
        if (binCount != 0) {
          break;
        }
      }
    }
    if (delta != 0) {
      addCount((long) delta, binCount);
    }
    return val;
  }

  /** Removes {@code e} from bin {@code i}, whose head was {@code f}, under the bin's lock. */
  private static <K, V> void unlink(Node<K, V>[] tab, int i, Node<K, V> f, Node<K, V> pred,
                                    Node<K, V> e) {
    if (tabAt(tab, i) != f) {
      throw recursiveUpdate();
    }
    if (pred == null) {
      setTabAt(tab, i, e.next);
    } else {
      if (pred.next != e) {
        throw recursiveUpdate();
      }
      pred.next = e.next;
    }
  }

  @Override
  public V compute(K key, BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    if (key == null || remappingFunction == null) {
      throw new NullPointerException();
    }
    int h = spread(key.hashCode());
    V val = null;
    int delta = 0;
    int binCount = 0;
    Node<K, V>[] tab = table;
    for (;;) {
      Node<K, V> f;
      int n, i;
      if (tab == null || (n = tab.length) == 0) {
        tab = initTable();
      } else if ((f = tabAt(tab, i = (n - 1) & h)) == null) {
        Node<K, V> r = new ReservationNode<K, V>();
        synchronized (r) {
          if (casTabAt(tab, i, null, r)) {
            binCount = 1;
            Node<K, V> node = null;
            try {
              if ((val = remappingFunction.apply(key, null)) != null) {
                delta = 1;
                node = new Node<K, V>(h, key, val, null);
              }
            } finally {
              setTabAt(tab, i, node);
            }
          }
        }
        if (binCount != 0) {
          break;
        }
      } else if (f.hash == MOVED) {
        tab = ((ForwardingNode<K, V>) f).nextTable;
      } else {
        synchronized (f) {
          if (tabAt(tab, i) == f) {
            if (f.hash == RESERVED) {
              throw recursiveUpdate();
            }
            binCount = 1;
            for (Node<K, V> e = f, pred = null;; ++binCount) {
              K ek;
              if (e.hash == h && ((ek = e.key) == key || key.equals(ek))) {
                val = remappingFunction.apply(key, e.val);
                if (val != null) {
                  e.val = val;
                } else {
                  unlink(tab, i, f, pred, e);
                  delta = -1;
                }
                break;
              }
              pred = e;
              if ((e = e.next) == null) {
                val = remappingFunction.apply(key, null);
                if (val != null) {
                  if (pred.next != null || tabAt(tab, i) != f) {
                    throw recursiveUpdate();
                  }
                  delta = 1;
                  pred.next = new Node<K, V>(h, key, val, null);
                }
                break;
              }
            }
          }
        }
        if (binCount != 0) {
          if (binCount >= TREEIFY_THRESHOLD) {
            treeifyBin(tab);
          }
          break;
        }
      }
    }
    if (delta != 0) {
      addCount((long) delta, binCount);
    }
    return val;
  }

  @Override
  public V merge(K key, V value, BiFunction<? super V, ? super V, ? extends V> remappingFunction) {
    if (key == null || value == null || remappingFunction == null) {
      throw new NullPointerException();
    }
    int h = spread(key.hashCode());
    V val = null;
    int delta = 0;
    int binCount = 0;
    Node<K, V>[] tab = table;
    for (;;) {
      Node<K, V> f;
      int n, i;
      if (tab == null || (n = tab.length) == 0) {
        tab = initTable();
      } else if ((f = tabAt(tab, i = (n - 1) & h)) == null) {
        if (casTabAt(tab, i, null, new Node<K, V>(h, key, value, null))) {
          delta = 1;
          val = value;
          break;
        }
      } else if (f.hash == MOVED) {
        tab = ((ForwardingNode<K, V>) f).nextTable;
      } else {
        synchronized (f) {
          if (tabAt(tab, i) == f) {
            if (f.hash == RESERVED) {
              throw recursiveUpdate();
            }
            binCount = 1;
            for (Node<K, V> e = f, pred = null;; ++binCount) {
              K ek;
              if (e.hash == h && ((ek = e.key) == key || key.equals(ek))) {
                val = remappingFunction.apply(e.val, value);
                if (val != null) {
                  e.val = val;
                } else {
                  unlink(tab, i, f, pred, e);
                  delta = -1;
                }
                break;
              }
              pred = e;
              if ((e = e.next) == null) {
                delta = 1;
                val = value;
                pred.next = new Node<K, V>(h, key, val, null);
                break;
              }
            }
          }
        }
        if (binCount != 0) {
          if (binCount >= TREEIFY_THRESHOLD) {
            treeifyBin(tab);
          }
          break;
        }
      }
    }
    if (delta != 0) {
      addCount((long) delta, binCount);
    }
    return val;
  }

  @Override
  public void forEach(BiConsumer<? super K, ? super V> action) {
    if (action == null) {
      throw new NullPointerException();
    }
    for (Node<K, V> p : new Traverser<K, V>(table)) {
      action.accept(p.key, p.val);
    }
  }

  @Override
  public void replaceAll(BiFunction<? super K, ? super V, ? extends V> function) {
    if (function == null) {
      throw new NullPointerException();
    }
    for (Node<K, V> p : new Traverser<K, V>(table)) {
      V oldValue = p.val;
      for (K key = p.key;;) {
        V newValue = function.apply(key, oldValue);
        if (newValue == null) {
          throw new NullPointerException();
        }
        if (replaceNode(key, newValue, oldValue) != null || (oldValue = get(key)) == null) {
          break;
        }
      }
    }
  }

  // ---- Object's methods ----

  @Override
  public int hashCode() {
    int h = 0;
    for (Node<K, V> p : new Traverser<K, V>(table)) {
      h += p.key.hashCode() ^ p.val.hashCode();
    }
    return h;
  }

  @Override
  public String toString() {
    Iterator<Node<K, V>> it = new Traverser<K, V>(table).iterator();
    StringBuilder sb = new StringBuilder();
    sb.append('{');
    while (it.hasNext()) {
      Node<K, V> p = it.next();
      K k = p.key;
      V v = p.val;
      sb.append(k == this ? "(this Map)" : k);
      sb.append('=');
      sb.append(v == this ? "(this Map)" : v);
      if (it.hasNext()) {
        sb.append(',').append(' ');
      }
    }
    return sb.append('}').toString();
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
    for (Node<K, V> p : new Traverser<K, V>(table)) {
      V val = p.val;
      Object v = m.get(p.key);
      if (v == null || (v != val && !v.equals(val))) {
        return false;
      }
    }
    for (Map.Entry<?, ?> e : m.entrySet()) {
      Object mk = e.getKey();
      Object mv = e.getValue();
      Object v;
      if (mk == null || mv == null || (v = get(mk)) == null || (mv != v && !mv.equals(v))) {
        return false;
      }
    }
    return true;
  }

  // ---- Hashtable's legacy methods ----

  public boolean contains(Object value) {
    return containsValue(value);
  }

  public Enumeration<K> keys() {
    return new KeyIterator<K, V>(this);
  }

  public Enumeration<V> elements() {
    return new ValueIterator<K, V>(this);
  }

  // ---- Views ----

  public static <K> KeySetView<K, Boolean> newKeySet() {
    return new KeySetView<K, Boolean>(new ConcurrentHashMap<K, Boolean>(), Boolean.TRUE);
  }

  public static <K> KeySetView<K, Boolean> newKeySet(int initialCapacity) {
    return new KeySetView<K, Boolean>(new ConcurrentHashMap<K, Boolean>(initialCapacity),
                                      Boolean.TRUE);
  }

  @Override
  public KeySetView<K, V> keySet() {
    KeySetView<K, V> ks = keySet;
    return ks != null ? ks : (keySet = new KeySetView<K, V>(this, null));
  }

  public KeySetView<K, V> keySet(V mappedValue) {
    if (mappedValue == null) {
      throw new NullPointerException();
    }
    return new KeySetView<K, V>(this, mappedValue);
  }

  @Override
  public Collection<V> values() {
    ValuesView<K, V> vs = values;
    return vs != null ? vs : (values = new ValuesView<K, V>(this));
  }

  @Override
  public Set<Map.Entry<K, V>> entrySet() {
    EntrySetView<K, V> es = entrySet;
    return es != null ? es : (entrySet = new EntrySetView<K, V>(this));
  }

  /**
   * The nodes of a table in iteration order: bin by bin from the first; a moved bin is read
   * from the table it moved to (its two halves there, the lower first). Weakly consistent.
   */
  static final class Traverser<K, V> implements Iterable<Node<K, V>>, Iterator<Node<K, V>> {
    private final Node<K, V>[] tab;
    private int index;
    private final ArrayList<Node<K, V>> pending = new ArrayList<Node<K, V>>();
    private int pendingAt;
    private Node<K, V> nextNode;

    Traverser(Node<K, V>[] tab) {
      this.tab = tab;
      advance();
    }

    @Override
    public Iterator<Node<K, V>> iterator() {
      return this;
    }

    private void collect(Node<K, V>[] t, int i) {
      Node<K, V> e = tabAt(t, i);
      if (e == null) {
        return;
      }
      if (e.hash == MOVED) {
        Node<K, V>[] nt = ((ForwardingNode<K, V>) e).nextTable;
        collect(nt, i);
        collect(nt, i + t.length);
        return;
      }
      for (; e != null; e = e.next) {
        if (e.hash >= 0) {
          pending.add(e);
        }
      }
    }

    private void advance() {
      while (pendingAt >= pending.size()) {
        pending.clear();
        pendingAt = 0;
        if (tab == null || index >= tab.length) {
          nextNode = null;
          return;
        }
        collect(tab, index++);
      }
      nextNode = pending.get(pendingAt++);
    }

    @Override
    public boolean hasNext() {
      return nextNode != null;
    }

    @Override
    public Node<K, V> next() {
      Node<K, V> e = nextNode;
      if (e == null) {
        throw new NoSuchElementException();
      }
      advance();
      return e;
    }
  }

  abstract static class BaseIterator<K, V> {
    final ConcurrentHashMap<K, V> map;
    final Traverser<K, V> traverser;
    Node<K, V> lastReturned;

    BaseIterator(ConcurrentHashMap<K, V> map) {
      this.map = map;
      this.traverser = new Traverser<K, V>(map.table);
    }

    public final boolean hasNext() {
      return traverser.hasNext();
    }

    public final boolean hasMoreElements() {
      return traverser.hasNext();
    }

    final Node<K, V> nextNode() {
      return lastReturned = traverser.next();
    }

    public final void remove() {
      Node<K, V> p = lastReturned;
      if (p == null) {
        throw new IllegalStateException();
      }
      lastReturned = null;
      map.replaceNode(p.key, null, null);
    }
  }

  static final class KeyIterator<K, V> extends BaseIterator<K, V>
      implements Iterator<K>, Enumeration<K> {
    KeyIterator(ConcurrentHashMap<K, V> map) {
      super(map);
    }

    @Override
    public K next() {
      return nextNode().key;
    }

    @Override
    public K nextElement() {
      return next();
    }
  }

  static final class ValueIterator<K, V> extends BaseIterator<K, V>
      implements Iterator<V>, Enumeration<V> {
    ValueIterator(ConcurrentHashMap<K, V> map) {
      super(map);
    }

    @Override
    public V next() {
      return nextNode().val;
    }

    @Override
    public V nextElement() {
      return next();
    }
  }

  static final class EntryIterator<K, V> extends BaseIterator<K, V>
      implements Iterator<Map.Entry<K, V>> {
    EntryIterator(ConcurrentHashMap<K, V> map) {
      super(map);
    }

    @Override
    public Map.Entry<K, V> next() {
      Node<K, V> p = nextNode();
      return new MapEntry<K, V>(p.key, p.val, map);
    }
  }

  /** An entry handed out by the entry iterator: setValue writes through to the map. */
  static final class MapEntry<K, V> implements Map.Entry<K, V> {
    final K key;
    V val;
    final ConcurrentHashMap<K, V> map;

    MapEntry(K key, V val, ConcurrentHashMap<K, V> map) {
      this.key = key;
      this.val = val;
      this.map = map;
    }

    @Override
    public K getKey() {
      return key;
    }

    @Override
    public V getValue() {
      return val;
    }

    @Override
    public int hashCode() {
      return key.hashCode() ^ val.hashCode();
    }

    @Override
    public String toString() {
      return key + "=" + val;
    }

    @Override
    public boolean equals(Object o) {
      if (!(o instanceof Map.Entry)) {
        return false;
      }
      Object k = ((Map.Entry<?, ?>) o).getKey();
      Object v = ((Map.Entry<?, ?>) o).getValue();
      return k != null && v != null && (k == key || k.equals(key)) && (v == val || v.equals(val));
    }

    @Override
    public V setValue(V value) {
      if (value == null) {
        throw new NullPointerException();
      }
      V v = val;
      val = value;
      map.put(key, value);
      return v;
    }
  }

  /** The base of the three views. */
  abstract static class CollectionView<K, V, E> implements Collection<E>, java.io.Serializable {
    private static final long serialVersionUID = 7249069246763182397L;
    final ConcurrentHashMap<K, V> map;

    CollectionView(ConcurrentHashMap<K, V> map) {
      this.map = map;
    }

    public ConcurrentHashMap<K, V> getMap() {
      return map;
    }

    @Override
    public final void clear() {
      map.clear();
    }

    @Override
    public final int size() {
      return map.size();
    }

    @Override
    public final boolean isEmpty() {
      return map.isEmpty();
    }

    @Override
    public abstract Iterator<E> iterator();

    @Override
    public abstract boolean contains(Object o);

    @Override
    public abstract boolean remove(Object o);

    @Override
    public final Object[] toArray() {
      ArrayList<E> list = new ArrayList<E>();
      for (E e : this) {
        list.add(e);
      }
      return list.toArray();
    }

    @Override
    public final <T> T[] toArray(T[] a) {
      ArrayList<E> list = new ArrayList<E>();
      for (E e : this) {
        list.add(e);
      }
      return list.toArray(a);
    }

    @Override
    public final String toString() {
      StringBuilder sb = new StringBuilder();
      sb.append('[');
      Iterator<E> it = iterator();
      while (it.hasNext()) {
        Object e = it.next();
        sb.append(e == this ? "(this Collection)" : e);
        if (it.hasNext()) {
          sb.append(',').append(' ');
        }
      }
      return sb.append(']').toString();
    }

    @Override
    public final boolean containsAll(Collection<?> c) {
      if (c != this) {
        for (Object e : c) {
          if (e == null || !contains(e)) {
            return false;
          }
        }
      }
      return true;
    }

    @Override
    public boolean removeAll(Collection<?> c) {
      if (c == null) {
        throw new NullPointerException();
      }
      boolean modified = false;
      for (Iterator<E> it = iterator(); it.hasNext();) {
        if (c.contains(it.next())) {
          it.remove();
          modified = true;
        }
      }
      return modified;
    }

    @Override
    public final boolean retainAll(Collection<?> c) {
      if (c == null) {
        throw new NullPointerException();
      }
      boolean modified = false;
      for (Iterator<E> it = iterator(); it.hasNext();) {
        if (!c.contains(it.next())) {
          it.remove();
          modified = true;
        }
      }
      return modified;
    }
  }

  /** The keys as a set; adding a key maps it to the view's value, when it has one. */
  public static class KeySetView<K, V> extends CollectionView<K, V, K>
      implements Set<K>, java.io.Serializable {
    private static final long serialVersionUID = 7249069246763182397L;
    private final V value;

    KeySetView(ConcurrentHashMap<K, V> map, V value) {
      super(map);
      this.value = value;
    }

    public V getMappedValue() {
      return value;
    }

    @Override
    public boolean contains(Object o) {
      return map.containsKey(o);
    }

    @Override
    public boolean remove(Object o) {
      return map.remove(o) != null;
    }

    @Override
    public Iterator<K> iterator() {
      return new KeyIterator<K, V>(map);
    }

    @Override
    public boolean add(K e) {
      V v = value;
      if (v == null) {
        throw new UnsupportedOperationException();
      }
      return map.putVal(e, v, true) == null;
    }

    @Override
    public boolean addAll(Collection<? extends K> c) {
      boolean added = false;
      V v = value;
      if (v == null) {
        throw new UnsupportedOperationException();
      }
      for (K e : c) {
        if (map.putVal(e, v, true) == null) {
          added = true;
        }
      }
      return added;
    }

    @Override
    public int hashCode() {
      int h = 0;
      for (K e : this) {
        h += e.hashCode();
      }
      return h;
    }

    @Override
    public boolean equals(Object o) {
      Set<?> c;
      return (o instanceof Set) && ((c = (Set<?>) o) == this || (containsAll(c)
                                                                  && c.containsAll(this)));
    }

    @Override
    public void forEach(Consumer<? super K> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      for (Node<K, V> p : new Traverser<K, V>(map.table)) {
        action.accept(p.key);
      }
    }
  }

  static final class ValuesView<K, V> extends CollectionView<K, V, V>
      implements Collection<V>, java.io.Serializable {
    private static final long serialVersionUID = 2249069246763182397L;

    ValuesView(ConcurrentHashMap<K, V> map) {
      super(map);
    }

    @Override
    public boolean contains(Object o) {
      return map.containsValue(o);
    }

    @Override
    public boolean remove(Object o) {
      if (o != null) {
        for (Iterator<V> it = iterator(); it.hasNext();) {
          if (o.equals(it.next())) {
            it.remove();
            return true;
          }
        }
      }
      return false;
    }

    @Override
    public Iterator<V> iterator() {
      return new ValueIterator<K, V>(map);
    }

    @Override
    public boolean add(V e) {
      throw new UnsupportedOperationException();
    }

    @Override
    public boolean addAll(Collection<? extends V> c) {
      throw new UnsupportedOperationException();
    }

    @Override
    public void forEach(Consumer<? super V> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      for (Node<K, V> p : new Traverser<K, V>(map.table)) {
        action.accept(p.val);
      }
    }
  }

  static final class EntrySetView<K, V> extends CollectionView<K, V, Map.Entry<K, V>>
      implements Set<Map.Entry<K, V>>, java.io.Serializable {
    private static final long serialVersionUID = 2249069246763182397L;

    EntrySetView(ConcurrentHashMap<K, V> map) {
      super(map);
    }

    @Override
    public boolean contains(Object o) {
      Object k, v, r;
      Map.Entry<?, ?> e;
      return ((o instanceof Map.Entry) && (k = (e = (Map.Entry<?, ?>) o).getKey()) != null
              && (r = map.get(k)) != null && (v = e.getValue()) != null
              && (v == r || v.equals(r)));
    }

    @Override
    public boolean remove(Object o) {
      Object k, v;
      Map.Entry<?, ?> e;
      return ((o instanceof Map.Entry) && (k = (e = (Map.Entry<?, ?>) o).getKey()) != null
              && (v = e.getValue()) != null && map.remove(k, v));
    }

    @Override
    public Iterator<Map.Entry<K, V>> iterator() {
      return new EntryIterator<K, V>(map);
    }

    @Override
    public boolean add(Map.Entry<K, V> e) {
      return map.putVal(e.getKey(), e.getValue(), false) == null;
    }

    @Override
    public boolean addAll(Collection<? extends Map.Entry<K, V>> c) {
      boolean added = false;
      for (Map.Entry<K, V> e : c) {
        if (add(e)) {
          added = true;
        }
      }
      return added;
    }

    @Override
    public int hashCode() {
      int h = 0;
      for (Node<K, V> p : new Traverser<K, V>(map.table)) {
        h += p.hashCode();
      }
      return h;
    }

    @Override
    public boolean equals(Object o) {
      Set<?> c;
      return (o instanceof Set) && ((c = (Set<?>) o) == this || (containsAll(c)
                                                                  && c.containsAll(this)));
    }

    @Override
    public void forEach(Consumer<? super Map.Entry<K, V>> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      for (Node<K, V> p : new Traverser<K, V>(map.table)) {
        action.accept(new MapEntry<K, V>(p.key, p.val, map));
      }
    }
  }

  // ---- Bulk operations; each runs in the calling thread whatever its threshold ----

  private Traverser<K, V> nodes() {
    return new Traverser<K, V>(table);
  }

  private static void check(Object... args) {
    for (Object a : args) {
      if (a == null) {
        throw new NullPointerException();
      }
    }
  }

  public void forEach(long parallelismThreshold, BiConsumer<? super K, ? super V> action) {
    check(action);
    for (Node<K, V> p : nodes()) {
      action.accept(p.key, p.val);
    }
  }

  public <U> void forEach(long parallelismThreshold,
                          BiFunction<? super K, ? super V, ? extends U> transformer,
                          Consumer<? super U> action) {
    check(transformer, action);
    for (Node<K, V> p : nodes()) {
      U u = transformer.apply(p.key, p.val);
      if (u != null) {
        action.accept(u);
      }
    }
  }

  public <U> U search(long parallelismThreshold,
                      BiFunction<? super K, ? super V, ? extends U> searchFunction) {
    check(searchFunction);
    for (Node<K, V> p : nodes()) {
      U u = searchFunction.apply(p.key, p.val);
      if (u != null) {
        return u;
      }
    }
    return null;
  }

  public <U> U reduce(long parallelismThreshold,
                      BiFunction<? super K, ? super V, ? extends U> transformer,
                      BiFunction<? super U, ? super U, ? extends U> reducer) {
    check(transformer, reducer);
    U r = null;
    for (Node<K, V> p : nodes()) {
      U u = transformer.apply(p.key, p.val);
      if (u != null) {
        r = (r == null) ? u : reducer.apply(r, u);
      }
    }
    return r;
  }

  public double reduceToDouble(long parallelismThreshold,
                               ToDoubleBiFunction<? super K, ? super V> transformer, double basis,
                               DoubleBinaryOperator reducer) {
    check(transformer, reducer);
    double r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsDouble(r, transformer.applyAsDouble(p.key, p.val));
    }
    return r;
  }

  public long reduceToLong(long parallelismThreshold,
                           ToLongBiFunction<? super K, ? super V> transformer, long basis,
                           LongBinaryOperator reducer) {
    check(transformer, reducer);
    long r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsLong(r, transformer.applyAsLong(p.key, p.val));
    }
    return r;
  }

  public int reduceToInt(long parallelismThreshold,
                         ToIntBiFunction<? super K, ? super V> transformer, int basis,
                         IntBinaryOperator reducer) {
    check(transformer, reducer);
    int r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsInt(r, transformer.applyAsInt(p.key, p.val));
    }
    return r;
  }

  public void forEachKey(long parallelismThreshold, Consumer<? super K> action) {
    check(action);
    for (Node<K, V> p : nodes()) {
      action.accept(p.key);
    }
  }

  public <U> void forEachKey(long parallelismThreshold,
                             Function<? super K, ? extends U> transformer,
                             Consumer<? super U> action) {
    check(transformer, action);
    for (Node<K, V> p : nodes()) {
      U u = transformer.apply(p.key);
      if (u != null) {
        action.accept(u);
      }
    }
  }

  public <U> U searchKeys(long parallelismThreshold,
                          Function<? super K, ? extends U> searchFunction) {
    check(searchFunction);
    for (Node<K, V> p : nodes()) {
      U u = searchFunction.apply(p.key);
      if (u != null) {
        return u;
      }
    }
    return null;
  }

  public K reduceKeys(long parallelismThreshold,
                      BiFunction<? super K, ? super K, ? extends K> reducer) {
    check(reducer);
    K r = null;
    for (Node<K, V> p : nodes()) {
      r = (r == null) ? p.key : reducer.apply(r, p.key);
    }
    return r;
  }

  public <U> U reduceKeys(long parallelismThreshold, Function<? super K, ? extends U> transformer,
                          BiFunction<? super U, ? super U, ? extends U> reducer) {
    check(transformer, reducer);
    U r = null;
    for (Node<K, V> p : nodes()) {
      U u = transformer.apply(p.key);
      if (u != null) {
        r = (r == null) ? u : reducer.apply(r, u);
      }
    }
    return r;
  }

  public double reduceKeysToDouble(long parallelismThreshold,
                                   ToDoubleFunction<? super K> transformer, double basis,
                                   DoubleBinaryOperator reducer) {
    check(transformer, reducer);
    double r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsDouble(r, transformer.applyAsDouble(p.key));
    }
    return r;
  }

  public long reduceKeysToLong(long parallelismThreshold, ToLongFunction<? super K> transformer,
                               long basis, LongBinaryOperator reducer) {
    check(transformer, reducer);
    long r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsLong(r, transformer.applyAsLong(p.key));
    }
    return r;
  }

  public int reduceKeysToInt(long parallelismThreshold, ToIntFunction<? super K> transformer,
                             int basis, IntBinaryOperator reducer) {
    check(transformer, reducer);
    int r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsInt(r, transformer.applyAsInt(p.key));
    }
    return r;
  }

  public void forEachValue(long parallelismThreshold, Consumer<? super V> action) {
    check(action);
    for (Node<K, V> p : nodes()) {
      action.accept(p.val);
    }
  }

  public <U> void forEachValue(long parallelismThreshold,
                               Function<? super V, ? extends U> transformer,
                               Consumer<? super U> action) {
    check(transformer, action);
    for (Node<K, V> p : nodes()) {
      U u = transformer.apply(p.val);
      if (u != null) {
        action.accept(u);
      }
    }
  }

  public <U> U searchValues(long parallelismThreshold,
                            Function<? super V, ? extends U> searchFunction) {
    check(searchFunction);
    for (Node<K, V> p : nodes()) {
      U u = searchFunction.apply(p.val);
      if (u != null) {
        return u;
      }
    }
    return null;
  }

  public V reduceValues(long parallelismThreshold,
                        BiFunction<? super V, ? super V, ? extends V> reducer) {
    check(reducer);
    V r = null;
    for (Node<K, V> p : nodes()) {
      r = (r == null) ? p.val : reducer.apply(r, p.val);
    }
    return r;
  }

  public <U> U reduceValues(long parallelismThreshold,
                            Function<? super V, ? extends U> transformer,
                            BiFunction<? super U, ? super U, ? extends U> reducer) {
    check(transformer, reducer);
    U r = null;
    for (Node<K, V> p : nodes()) {
      U u = transformer.apply(p.val);
      if (u != null) {
        r = (r == null) ? u : reducer.apply(r, u);
      }
    }
    return r;
  }

  public double reduceValuesToDouble(long parallelismThreshold,
                                     ToDoubleFunction<? super V> transformer, double basis,
                                     DoubleBinaryOperator reducer) {
    check(transformer, reducer);
    double r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsDouble(r, transformer.applyAsDouble(p.val));
    }
    return r;
  }

  public long reduceValuesToLong(long parallelismThreshold, ToLongFunction<? super V> transformer,
                                 long basis, LongBinaryOperator reducer) {
    check(transformer, reducer);
    long r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsLong(r, transformer.applyAsLong(p.val));
    }
    return r;
  }

  public int reduceValuesToInt(long parallelismThreshold, ToIntFunction<? super V> transformer,
                               int basis, IntBinaryOperator reducer) {
    check(transformer, reducer);
    int r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsInt(r, transformer.applyAsInt(p.val));
    }
    return r;
  }

  public void forEachEntry(long parallelismThreshold, Consumer<? super Map.Entry<K, V>> action) {
    check(action);
    for (Node<K, V> p : nodes()) {
      action.accept(p);
    }
  }

  public <U> void forEachEntry(long parallelismThreshold,
                               Function<Map.Entry<K, V>, ? extends U> transformer,
                               Consumer<? super U> action) {
    check(transformer, action);
    for (Node<K, V> p : nodes()) {
      U u = transformer.apply(p);
      if (u != null) {
        action.accept(u);
      }
    }
  }

  public <U> U searchEntries(long parallelismThreshold,
                             Function<Map.Entry<K, V>, ? extends U> searchFunction) {
    check(searchFunction);
    for (Node<K, V> p : nodes()) {
      U u = searchFunction.apply(p);
      if (u != null) {
        return u;
      }
    }
    return null;
  }

  public Map.Entry<K, V> reduceEntries(
      long parallelismThreshold,
      BiFunction<Map.Entry<K, V>, Map.Entry<K, V>, ? extends Map.Entry<K, V>> reducer) {
    check(reducer);
    Map.Entry<K, V> r = null;
    for (Node<K, V> p : nodes()) {
      r = (r == null) ? p : reducer.apply(r, p);
    }
    return r;
  }

  public <U> U reduceEntries(long parallelismThreshold,
                             Function<Map.Entry<K, V>, ? extends U> transformer,
                             BiFunction<? super U, ? super U, ? extends U> reducer) {
    check(transformer, reducer);
    U r = null;
    for (Node<K, V> p : nodes()) {
      U u = transformer.apply(p);
      if (u != null) {
        r = (r == null) ? u : reducer.apply(r, u);
      }
    }
    return r;
  }

  public double reduceEntriesToDouble(long parallelismThreshold,
                                      ToDoubleFunction<Map.Entry<K, V>> transformer, double basis,
                                      DoubleBinaryOperator reducer) {
    check(transformer, reducer);
    double r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsDouble(r, transformer.applyAsDouble(p));
    }
    return r;
  }

  public long reduceEntriesToLong(long parallelismThreshold,
                                  ToLongFunction<Map.Entry<K, V>> transformer, long basis,
                                  LongBinaryOperator reducer) {
    check(transformer, reducer);
    long r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsLong(r, transformer.applyAsLong(p));
    }
    return r;
  }

  public int reduceEntriesToInt(long parallelismThreshold,
                                ToIntFunction<Map.Entry<K, V>> transformer, int basis,
                                IntBinaryOperator reducer) {
    check(transformer, reducer);
    int r = basis;
    for (Node<K, V> p : nodes()) {
      r = reducer.applyAsInt(r, transformer.applyAsInt(p));
    }
    return r;
  }
}
