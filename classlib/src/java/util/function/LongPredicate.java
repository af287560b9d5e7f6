package java.util.function;

/** A boolean-valued function of one long argument. */
@FunctionalInterface
public interface LongPredicate {
  boolean test(long value);

  /** True when this predicate and then {@code other} hold; {@code other} is not asked when this one fails. */
  default LongPredicate and(final LongPredicate other) {
    if (other == null) throw new NullPointerException();
    final LongPredicate first = this;
    return new LongPredicate() {
      @Override
      public boolean test(long value) {
        return first.test(value) && other.test(value);
      }
    };
  }

  /** The opposite of this predicate. */
  default LongPredicate negate() {
    final LongPredicate first = this;
    return new LongPredicate() {
      @Override
      public boolean test(long value) {
        return !first.test(value);
      }
    };
  }

  /** True when this predicate or else {@code other} holds; {@code other} is not asked when this one holds. */
  default LongPredicate or(final LongPredicate other) {
    if (other == null) throw new NullPointerException();
    final LongPredicate first = this;
    return new LongPredicate() {
      @Override
      public boolean test(long value) {
        return first.test(value) || other.test(value);
      }
    };
  }
}
