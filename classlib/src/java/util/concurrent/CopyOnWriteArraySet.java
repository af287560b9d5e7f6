package java.util.concurrent;

import java.util.AbstractSet;
import java.util.Collection;
import java.util.Iterator;
import java.util.Set;
import java.util.function.Consumer;
import java.util.function.Predicate;

/**
 * A set over a CopyOnWriteArrayList: elements in the order they were added, snapshot
 * iterators, and a linear search for each membership test.
 */
public class CopyOnWriteArraySet<E> extends AbstractSet<E> implements java.io.Serializable {
  private static final long serialVersionUID = 5457747651344034263L;

  private final CopyOnWriteArrayList<E> al;

  public CopyOnWriteArraySet() {
    al = new CopyOnWriteArrayList<E>();
  }

  public CopyOnWriteArraySet(Collection<? extends E> c) {
    if (c.getClass() == CopyOnWriteArraySet.class) {
      @SuppressWarnings("unchecked")
      CopyOnWriteArraySet<E> cc = (CopyOnWriteArraySet<E>) c;
      al = new CopyOnWriteArrayList<E>(cc.al);
    } else {
      al = new CopyOnWriteArrayList<E>();
      al.addAllAbsent(c);
    }
  }

  @Override
  public int size() {
    return al.size();
  }

  @Override
  public boolean isEmpty() {
    return al.isEmpty();
  }

  @Override
  public boolean contains(Object o) {
    return al.contains(o);
  }

  @Override
  public Object[] toArray() {
    return al.toArray();
  }

  @Override
  public <T> T[] toArray(T[] a) {
    return al.toArray(a);
  }

  @Override
  public void clear() {
    al.clear();
  }

  @Override
  public boolean remove(Object o) {
    return al.remove(o);
  }

  @Override
  public boolean add(E e) {
    return al.addIfAbsent(e);
  }

  @Override
  public boolean containsAll(Collection<?> c) {
    return (c instanceof Set) ? compareSets(al.getArray(), (Set<?>) c) >= 0 : al.containsAll(c);
  }

  /**
   * 1 when {@code set} holds only some of {@code snapshot}'s elements, 0 when it holds the same
   * ones, -1 when it holds an element not in the snapshot.
   */
  private static int compareSets(Object[] snapshot, Set<?> set) {
    int len = snapshot.length;
    boolean[] matched = new boolean[len];
    int j = 0;
    outer:
    for (Object x : set) {
      for (int i = j; i < len; i++) {
        if (!matched[i] && (x == null ? snapshot[i] == null : x.equals(snapshot[i]))) {
          matched[i] = true;
          if (i == j) {
            do {
              j++;
            } while (j < len && matched[j]);
          }
          continue outer;
        }
      }
      return -1;
    }
    return (j == len) ? 0 : 1;
  }

  @Override
  public boolean addAll(Collection<? extends E> c) {
    return al.addAllAbsent(c) > 0;
  }

  @Override
  public boolean removeAll(Collection<?> c) {
    return al.removeAll(c);
  }

  @Override
  public boolean retainAll(Collection<?> c) {
    return al.retainAll(c);
  }

  @Override
  public Iterator<E> iterator() {
    return al.iterator();
  }

  @Override
  public boolean equals(Object o) {
    return (o == this) || ((o instanceof Set) && compareSets(al.getArray(), (Set<?>) o) == 0);
  }

  @Override
  public boolean removeIf(Predicate<? super E> filter) {
    return al.removeIf(filter);
  }

  @Override
  public void forEach(Consumer<? super E> action) {
    al.forEach(action);
  }
}
