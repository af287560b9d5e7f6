package java.util;

/** A set whose elements are kept in ascending order. */
public interface SortedSet<E> extends Set<E> {
  Comparator<? super E> comparator();

  SortedSet<E> subSet(E fromElement, E toElement);

  SortedSet<E> headSet(E toElement);

  SortedSet<E> tailSet(E fromElement);

  E first();

  E last();

  @Override
  default Spliterator<E> spliterator() {
    return Spliterators.sortedSetSpliterator(this);
  }
}
