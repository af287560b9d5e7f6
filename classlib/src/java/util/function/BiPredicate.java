package java.util.function;

/** A boolean-valued function of two arguments. */
@FunctionalInterface
public interface BiPredicate<T, U> {
  boolean test(T t, U u);

  /** True when this predicate and then {@code other} hold; {@code other} is not asked when this one fails. */
  default BiPredicate<T, U> and(final BiPredicate<? super T, ? super U> other) {
    if (other == null) throw new NullPointerException();
    final BiPredicate<T, U> first = this;
    return new BiPredicate<T, U>() {
      @Override
      public boolean test(T t, U u) {
        return first.test(t, u) && other.test(t, u);
      }
    };
  }

  /** The opposite of this predicate. */
  default BiPredicate<T, U> negate() {
    final BiPredicate<T, U> first = this;
    return new BiPredicate<T, U>() {
      @Override
      public boolean test(T t, U u) {
        return !first.test(t, u);
      }
    };
  }

  /** True when this predicate or else {@code other} holds; {@code other} is not asked when this one holds. */
  default BiPredicate<T, U> or(final BiPredicate<? super T, ? super U> other) {
    if (other == null) throw new NullPointerException();
    final BiPredicate<T, U> first = this;
    return new BiPredicate<T, U>() {
      @Override
      public boolean test(T t, U u) {
        return first.test(t, u) || other.test(t, u);
      }
    };
  }
}
