package java.util;

/** A total ordering of objects. */
@FunctionalInterface
public interface Comparator<T> {
  int compare(T o1, T o2);

  boolean equals(Object obj);

  default Comparator<T> reversed() {
    final Comparator<T> self = this;
    return new Comparator<T>() {
      @Override
      public int compare(T a, T b) {
        return self.compare(b, a);
      }
    };
  }
}
