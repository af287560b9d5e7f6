package java.util;

/** The skeleton of a collection over its iterator and size. */
public abstract class AbstractCollection<E> implements Collection<E> {
  private static final int MAX_ARRAY_SIZE = Integer.MAX_VALUE - 8;

  protected AbstractCollection() {}

  @Override
  public abstract Iterator<E> iterator();

  @Override
  public abstract int size();

  @Override
  public boolean isEmpty() {
    return size() == 0;
  }

  @Override
  public boolean contains(Object o) {
    Iterator<E> it = iterator();
    while (it.hasNext()) {
      if (Objects.equals(o, it.next())) {
        return true;
      }
    }
    return false;
  }

  @Override
  public Object[] toArray() {
    Object[] r = new Object[size()];
    Iterator<E> it = iterator();
    for (int i = 0; i < r.length; i++) {
      if (!it.hasNext()) {
        return Arrays.copyOf(r, i);
      }
      r[i] = it.next();
    }
    return it.hasNext() ? finishToArray(r, it) : r;
  }

  @Override
  @SuppressWarnings("unchecked")
  public <T> T[] toArray(T[] a) {
    int size = size();
    T[] r = a.length >= size ? a
        : (T[]) java.lang.reflect.Array.newInstance(a.getClass().getComponentType(), size);
    Iterator<E> it = iterator();
    for (int i = 0; i < r.length; i++) {
      if (!it.hasNext()) {
        if (a == r) {
          r[i] = null;
        } else if (a.length < i) {
          return Arrays.copyOf(r, i);
        } else {
          System.arraycopy(r, 0, a, 0, i);
          if (a.length > i) {
            a[i] = null;
          }
          return a;
        }
        return a;
      }
      r[i] = (T) it.next();
    }
    return it.hasNext() ? finishToArray(r, it) : r;
  }

  @SuppressWarnings("unchecked")
  private static <T> T[] finishToArray(T[] r, Iterator<?> it) {
    int i = r.length;
    while (it.hasNext()) {
      int cap = r.length;
      if (i == cap) {
        int newCap = cap + (cap >> 1) + 1;
        if (newCap - MAX_ARRAY_SIZE > 0) {
          newCap = MAX_ARRAY_SIZE;
        }
        r = Arrays.copyOf(r, newCap);
      }
      r[i++] = (T) it.next();
    }
    return (i == r.length) ? r : Arrays.copyOf(r, i);
  }

  @Override
  public boolean add(E e) {
    throw new UnsupportedOperationException();
  }

  @Override
  public boolean remove(Object o) {
    Iterator<E> it = iterator();
    while (it.hasNext()) {
      if (Objects.equals(o, it.next())) {
        it.remove();
        return true;
      }
    }
    return false;
  }

  @Override
  public boolean containsAll(Collection<?> c) {
    for (Object e : c) {
      if (!contains(e)) {
        return false;
      }
    }
    return true;
  }

  @Override
  public boolean addAll(Collection<? extends E> c) {
    boolean modified = false;
    for (E e : c) {
      if (add(e)) {
        modified = true;
      }
    }
    return modified;
  }

  @Override
  public boolean removeAll(Collection<?> c) {
    Objects.requireNonNull(c);
    boolean modified = false;
    Iterator<?> it = iterator();
    while (it.hasNext()) {
      if (c.contains(it.next())) {
        it.remove();
        modified = true;
      }
    }
    return modified;
  }

  @Override
  public boolean retainAll(Collection<?> c) {
    Objects.requireNonNull(c);
    boolean modified = false;
    Iterator<E> it = iterator();
    while (it.hasNext()) {
      if (!c.contains(it.next())) {
        it.remove();
        modified = true;
      }
    }
    return modified;
  }

  @Override
  public void clear() {
    Iterator<E> it = iterator();
    while (it.hasNext()) {
      it.next();
      it.remove();
    }
  }

  @Override
  public String toString() {
    Iterator<E> it = iterator();
    if (!it.hasNext()) {
      return "[]";
    }
    StringBuilder sb = new StringBuilder();
    sb.append('[');
    for (;;) {
      E e = it.next();
      sb.append(e == this ? "(this Collection)" : e);
      if (!it.hasNext()) {
        return sb.append(']').toString();
      }
      sb.append(',').append(' ');
    }
  }
}
