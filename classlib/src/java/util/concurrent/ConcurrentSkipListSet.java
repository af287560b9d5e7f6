package java.util.concurrent;

import java.util.AbstractSet;
import java.util.Collection;
import java.util.Comparator;
import java.util.Iterator;
import java.util.Map;
import java.util.NavigableSet;
import java.util.Set;
import java.util.SortedSet;

/** A sorted set over the keys of a ConcurrentSkipListMap (or of one of its ranges). */
public class ConcurrentSkipListSet<E> extends AbstractSet<E>
    implements NavigableSet<E>, Cloneable, java.io.Serializable {
  private static final long serialVersionUID = -2479143111061671589L;

  private ConcurrentNavigableMap<E, Object> m;

  public ConcurrentSkipListSet() {
    m = new ConcurrentSkipListMap<E, Object>();
  }

  public ConcurrentSkipListSet(Comparator<? super E> comparator) {
    m = new ConcurrentSkipListMap<E, Object>(comparator);
  }

  public ConcurrentSkipListSet(Collection<? extends E> c) {
    m = new ConcurrentSkipListMap<E, Object>();
    addAll(c);
  }

  public ConcurrentSkipListSet(SortedSet<E> s) {
    m = new ConcurrentSkipListMap<E, Object>(s.comparator());
    addAll(s);
  }

  ConcurrentSkipListSet(ConcurrentNavigableMap<E, Object> m) {
    this.m = m;
  }

  @Override
  @SuppressWarnings("unchecked")
  public ConcurrentSkipListSet<E> clone() {
    try {
      ConcurrentSkipListSet<E> clone = (ConcurrentSkipListSet<E>) super.clone();
      ConcurrentSkipListMap<E, Object> copy = new ConcurrentSkipListMap<E, Object>(m.comparator());
      copy.putAll(m);
      clone.m = copy;
      return clone;
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  @Override
  public int size() {
    return m.size();
  }

  @Override
  public boolean isEmpty() {
    return m.isEmpty();
  }

  @Override
  public boolean contains(Object o) {
    return m.containsKey(o);
  }

  @Override
  public boolean add(E e) {
    return m.putIfAbsent(e, Boolean.TRUE) == null;
  }

  @Override
  public boolean remove(Object o) {
    return m.remove(o, Boolean.TRUE);
  }

  @Override
  public void clear() {
    m.clear();
  }

  @Override
  public Iterator<E> iterator() {
    return m.navigableKeySet().iterator();
  }

  @Override
  public Iterator<E> descendingIterator() {
    return m.descendingKeySet().iterator();
  }

  @Override
  public boolean equals(Object o) {
    if (o == this) {
      return true;
    }
    if (!(o instanceof Set)) {
      return false;
    }
    Collection<?> c = (Collection<?>) o;
    try {
      return containsAll(c) && c.containsAll(this);
    } catch (ClassCastException | NullPointerException unused) {
      return false;
    }
  }

  @Override
  public boolean removeAll(Collection<?> c) {
    boolean modified = false;
    for (Object e : c) {
      if (remove(e)) {
        modified = true;
      }
    }
    return modified;
  }

  @Override
  public E lower(E e) {
    return m.lowerKey(e);
  }

  @Override
  public E floor(E e) {
    return m.floorKey(e);
  }

  @Override
  public E ceiling(E e) {
    return m.ceilingKey(e);
  }

  @Override
  public E higher(E e) {
    return m.higherKey(e);
  }

  @Override
  public E pollFirst() {
    Map.Entry<E, Object> e = m.pollFirstEntry();
    return (e == null) ? null : e.getKey();
  }

  @Override
  public E pollLast() {
    Map.Entry<E, Object> e = m.pollLastEntry();
    return (e == null) ? null : e.getKey();
  }

  @Override
  public Comparator<? super E> comparator() {
    return m.comparator();
  }

  @Override
  public E first() {
    return m.firstKey();
  }

  @Override
  public E last() {
    return m.lastKey();
  }

  @Override
  public NavigableSet<E> subSet(E fromElement, boolean fromInclusive, E toElement,
                                boolean toInclusive) {
    return new ConcurrentSkipListSet<E>(
        m.subMap(fromElement, fromInclusive, toElement, toInclusive));
  }

  @Override
  public NavigableSet<E> headSet(E toElement, boolean inclusive) {
    return new ConcurrentSkipListSet<E>(m.headMap(toElement, inclusive));
  }

  @Override
  public NavigableSet<E> tailSet(E fromElement, boolean inclusive) {
    return new ConcurrentSkipListSet<E>(m.tailMap(fromElement, inclusive));
  }

  @Override
  public NavigableSet<E> subSet(E fromElement, E toElement) {
    return subSet(fromElement, true, toElement, false);
  }

  @Override
  public NavigableSet<E> headSet(E toElement) {
    return headSet(toElement, false);
  }

  @Override
  public NavigableSet<E> tailSet(E fromElement) {
    return tailSet(fromElement, true);
  }

  @Override
  public NavigableSet<E> descendingSet() {
    return new ConcurrentSkipListSet<E>(m.descendingMap());
  }
}
