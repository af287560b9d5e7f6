package java.util.function;

/** A boolean-valued function of one argument. */
@FunctionalInterface
public interface Predicate<T> {
  boolean test(T t);

  /** True when this predicate and then {@code other} hold; {@code other} is not asked when this one fails. */
  default Predicate<T> and(final Predicate<? super T> other) {
    if (other == null) throw new NullPointerException();
    final Predicate<T> first = this;
    return new Predicate<T>() {
      @Override
      public boolean test(T t) {
        return first.test(t) && other.test(t);
      }
    };
  }

  /** The opposite of this predicate. */
  default Predicate<T> negate() {
    final Predicate<T> first = this;
    return new Predicate<T>() {
      @Override
      public boolean test(T t) {
        return !first.test(t);
      }
    };
  }

  /** True when this predicate or else {@code other} holds; {@code other} is not asked when this one holds. */
  default Predicate<T> or(final Predicate<? super T> other) {
    if (other == null) throw new NullPointerException();
    final Predicate<T> first = this;
    return new Predicate<T>() {
      @Override
      public boolean test(T t) {
        return first.test(t) || other.test(t);
      }
    };
  }

  /** Whether an argument equals {@code targetRef} by {@code equals}; a null target matches null only. */
  static <T> Predicate<T> isEqual(final Object targetRef) {
    return new Predicate<T>() {
      @Override
      public boolean test(T t) {
        return targetRef == null ? t == null : targetRef.equals(t);
      }
    };
  }
}
