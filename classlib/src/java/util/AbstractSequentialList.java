package java.util;

/** The skeleton of a list reached through its list iterator. */
public abstract class AbstractSequentialList<E> extends AbstractList<E> {
  protected AbstractSequentialList() {}

  @Override
  public E get(int index) {
    try {
      return listIterator(index).next();
    } catch (NoSuchElementException exc) {
      throw new IndexOutOfBoundsException("Index: " + index);
    }
  }

  @Override
  public E set(int index, E element) {
    try {
      ListIterator<E> e = listIterator(index);
      E oldVal = e.next();
      e.set(element);
      return oldVal;
    } catch (NoSuchElementException exc) {
      throw new IndexOutOfBoundsException("Index: " + index);
    }
  }

  @Override
  public void add(int index, E element) {
    try {
      listIterator(index).add(element);
    } catch (NoSuchElementException exc) {
      throw new IndexOutOfBoundsException("Index: " + index);
    }
  }

  @Override
  public E remove(int index) {
    try {
      ListIterator<E> e = listIterator(index);
      E outCast = e.next();
      e.remove();
      return outCast;
    } catch (NoSuchElementException exc) {
      throw new IndexOutOfBoundsException("Index: " + index);
    }
  }

  @Override
  public Iterator<E> iterator() {
    return listIterator();
  }

  @Override
  public abstract ListIterator<E> listIterator(int index);
}
