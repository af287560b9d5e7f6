package java.util;

/** The skeleton of a queue over {@code offer}, {@code poll} and {@code peek}. */
public abstract class AbstractQueue<E> extends AbstractCollection<E> implements Queue<E> {
  protected AbstractQueue() {}

  @Override
  public boolean add(E e) {
    if (offer(e)) {
      return true;
    }
    throw new IllegalStateException("Queue full");
  }

  @Override
  public E remove() {
    E x = poll();
    if (x == null) {
      throw new NoSuchElementException();
    }
    return x;
  }

  @Override
  public E element() {
    E x = peek();
    if (x == null) {
      throw new NoSuchElementException();
    }
    return x;
  }

  @Override
  public void clear() {
    while (poll() != null) {
      // drains the queue
    }
  }

  @Override
  public boolean addAll(Collection<? extends E> c) {
    if (c == null) {
      throw new NullPointerException();
    }
    if (c == this) {
      throw new IllegalArgumentException();
    }
    boolean modified = false;
    for (E e : c) {
      if (add(e)) {
        modified = true;
      }
    }
    return modified;
  }
}
