package java.util.function;

/** A function of two arguments of one type to a result of that type. */
@FunctionalInterface
public interface BinaryOperator<T> extends BiFunction<T, T, T> {

  /** The lesser of two arguments by {@code comparator}; the first when they are equal. */
  static <T> BinaryOperator<T> minBy(final java.util.Comparator<? super T> comparator) {
    if (comparator == null) throw new NullPointerException();
    return new BinaryOperator<T>() {
      @Override
      public T apply(T a, T b) {
        return comparator.compare(a, b) <= 0 ? a : b;
      }
    };
  }

  /** The greater of two arguments by {@code comparator}; the first when they are equal. */
  static <T> BinaryOperator<T> maxBy(final java.util.Comparator<? super T> comparator) {
    if (comparator == null) throw new NullPointerException();
    return new BinaryOperator<T>() {
      @Override
      public T apply(T a, T b) {
        return comparator.compare(a, b) >= 0 ? a : b;
      }
    };
  }
}
