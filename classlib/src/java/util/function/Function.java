package java.util.function;

/** A function of one argument. */
@FunctionalInterface
public interface Function<T, R> {
  R apply(T t);

  /** {@code before}, then this function on its result. */
  default <V> Function<V, R> compose(final Function<? super V, ? extends T> before) {
    if (before == null) throw new NullPointerException();
    final Function<T, R> second = this;
    return new Function<V, R>() {
      @Override
      public R apply(V v) {
        return second.apply(before.apply(v));
      }
    };
  }

  /** This function, then {@code after} on its result. */
  default <V> Function<T, V> andThen(final Function<? super R, ? extends V> after) {
    if (after == null) throw new NullPointerException();
    final Function<T, R> first = this;
    return new Function<T, V>() {
      @Override
      public V apply(T t) {
        return after.apply(first.apply(t));
      }
    };
  }

  /** The function that answers its argument; the same object on every call. */
  @SuppressWarnings("unchecked")
  static <T> Function<T, T> identity() {
    return (Function<T, T>) Identities.FUNCTION;
  }
}
