package java.util.concurrent;

import java.util.Iterator;
import java.util.NoSuchElementException;

/**
 * An iterator over the elements a queue held when it was made. Its remove takes out of the
 * queue the very element it last returned, if the queue still holds it.
 */
abstract class SnapshotIterator<E> implements Iterator<E> {
  private final Object[] elements;
  private int next;
  private int last = -1;

  SnapshotIterator(Object[] elements) {
    this.elements = elements;
  }

  abstract void removeElement(Object o);

  @Override
  public boolean hasNext() {
    return next < elements.length;
  }

  @Override
  @SuppressWarnings("unchecked")
  public E next() {
    if (next >= elements.length) {
      throw new NoSuchElementException();
    }
    last = next;
    return (E) elements[next++];
  }

  @Override
  public void remove() {
    if (last < 0) {
      throw new IllegalStateException();
    }
    Object o = elements[last];
    last = -1;
    removeElement(o);
  }

  /** The collection text "[a, b]" of elements, naming owner "(this Collection)". */
  static String text(Object[] elements, Object owner) {
    if (elements.length == 0) {
      return "[]";
    }
    StringBuilder b = new StringBuilder("[");
    for (int i = 0; i < elements.length; i++) {
      if (i > 0) {
        b.append(", ");
      }
      Object e = elements[i];
      b.append(e == owner ? "(this Collection)" : String.valueOf(e));
    }
    return b.append(']').toString();
  }
}
