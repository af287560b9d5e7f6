package java.util.function;

/** A boolean-valued function of one int argument. */
@FunctionalInterface
public interface IntPredicate {
  boolean test(int value);

  /** True when this predicate and then {@code other} hold; {@code other} is not asked when this one fails. */
  default IntPredicate and(final IntPredicate other) {
    if (other == null) throw new NullPointerException();
    final IntPredicate first = this;
    return new IntPredicate() {
      @Override
      public boolean test(int value) {
        return first.test(value) && other.test(value);
      }
    };
  }

  /** The opposite of this predicate. */
  default IntPredicate negate() {
    final IntPredicate first = this;
    return new IntPredicate() {
      @Override
      public boolean test(int value) {
        return !first.test(value);
      }
    };
  }

  /** True when this predicate or else {@code other} holds; {@code other} is not asked when this one holds. */
  default IntPredicate or(final IntPredicate other) {
    if (other == null) throw new NullPointerException();
    final IntPredicate first = this;
    return new IntPredicate() {
      @Override
      public boolean test(int value) {
        return first.test(value) || other.test(value);
      }
    };
  }
}
