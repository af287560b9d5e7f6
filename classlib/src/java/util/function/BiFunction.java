package java.util.function;

/** A function of two arguments. */
@FunctionalInterface
public interface BiFunction<T, U, R> {
  R apply(T t, U u);

  /** This function, then {@code after} on its result. */
  default <V> BiFunction<T, U, V> andThen(final Function<? super R, ? extends V> after) {
    if (after == null) throw new NullPointerException();
    final BiFunction<T, U, R> first = this;
    return new BiFunction<T, U, V>() {
      @Override
      public V apply(T t, U u) {
        return after.apply(first.apply(t, u));
      }
    };
  }
}
