package java.util.stream;

import java.util.ArrayList;
import java.util.Spliterator;
import java.util.Spliterators;

/** Stream.builder()'s builder: elements go into a list until build. */
final class StreamBuilder<T> implements Stream.Builder<T> {
  private ArrayList<T> elements = new ArrayList<T>();

  @Override
  public void accept(T t) {
    if (elements == null) {
      throw new IllegalStateException();
    }
    elements.add(t);
  }

  @Override
  public Stream<T> build() {
    if (elements == null) {
      throw new IllegalStateException();
    }
    Object[] array = elements.toArray();
    elements = null;
    return StreamSupport.stream(
        Spliterators.<T>spliterator(array, Spliterator.ORDERED | Spliterator.IMMUTABLE), false);
  }
}
