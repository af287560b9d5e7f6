package java.util;

/** A collection without duplicate elements. */
public interface Set<E> extends Collection<E> {
  @Override
  default Spliterator<E> spliterator() {
    return Spliterators.spliterator(this, Spliterator.DISTINCT);
  }
}
