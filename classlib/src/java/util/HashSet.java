package java.util;

/** A set over the keys of a HashMap: its iteration order is the map's. */
public class HashSet<E> extends AbstractSet<E> implements Set<E>, Cloneable, java.io.Serializable {
  @Override
  public Spliterator<E> spliterator() {
    return Spliterators.exact(this, Spliterator.SIZED | Spliterator.DISTINCT, null);
  }

  private static final Object PRESENT = new Object();

  private transient HashMap<E, Object> map;

  public HashSet() {
    map = new HashMap<>();
  }

  public HashSet(Collection<? extends E> c) {
    map = new HashMap<>(Math.max((int) (c.size() / .75f) + 1, 16));
    addAll(c);
  }

  public HashSet(int initialCapacity, float loadFactor) {
    map = new HashMap<>(initialCapacity, loadFactor);
  }

  public HashSet(int initialCapacity) {
    map = new HashMap<>(initialCapacity);
  }

  /** The set of a LinkedHashSet: its map keeps insertion order. */
  HashSet(int initialCapacity, float loadFactor, boolean linked) {
    map = new LinkedHashMap<>(initialCapacity, loadFactor);
  }

  @Override
  public Iterator<E> iterator() {
    return map.keySet().iterator();
  }

  @Override
  public int size() {
    return map.size();
  }

  @Override
  public boolean isEmpty() {
    return map.isEmpty();
  }

  @Override
  public boolean contains(Object o) {
    return map.containsKey(o);
  }

  @Override
  public boolean add(E e) {
    return map.put(e, PRESENT) == null;
  }

  @Override
  public boolean remove(Object o) {
    return map.remove(o) == PRESENT;
  }

  @Override
  public void clear() {
    map.clear();
  }

  @Override
  @SuppressWarnings("unchecked")
  public Object clone() {
    try {
      HashSet<E> newSet = (HashSet<E>) super.clone();
      newSet.map = (HashMap<E, Object>) map.clone();
      return newSet;
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
  }
}
