package java.util.function;

/** A boolean-valued function of one double argument. */
@FunctionalInterface
public interface DoublePredicate {
  boolean test(double value);

  /** True when this predicate and then {@code other} hold; {@code other} is not asked when this one fails. */
  default DoublePredicate and(final DoublePredicate other) {
    if (other == null) throw new NullPointerException();
    final DoublePredicate first = this;
    return new DoublePredicate() {
      @Override
      public boolean test(double value) {
        return first.test(value) && other.test(value);
      }
    };
  }

  /** The opposite of this predicate. */
  default DoublePredicate negate() {
    final DoublePredicate first = this;
    return new DoublePredicate() {
      @Override
      public boolean test(double value) {
        return !first.test(value);
      }
    };
  }

  /** True when this predicate or else {@code other} holds; {@code other} is not asked when this one holds. */
  default DoublePredicate or(final DoublePredicate other) {
    if (other == null) throw new NullPointerException();
    final DoublePredicate first = this;
    return new DoublePredicate() {
      @Override
      public boolean test(double value) {
        return first.test(value) || other.test(value);
      }
    };
  }
}
