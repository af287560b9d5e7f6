package java.util.function;

/** An operation on one long value giving a long. */
@FunctionalInterface
public interface LongUnaryOperator {
  long applyAsLong(long operand);

  /** {@code before}, then this operator on its result. */
  default LongUnaryOperator compose(final LongUnaryOperator before) {
    if (before == null) throw new NullPointerException();
    final LongUnaryOperator second = this;
    return new LongUnaryOperator() {
      @Override
      public long applyAsLong(long operand) {
        return second.applyAsLong(before.applyAsLong(operand));
      }
    };
  }

  /** This operator, then {@code after} on its result. */
  default LongUnaryOperator andThen(final LongUnaryOperator after) {
    if (after == null) throw new NullPointerException();
    final LongUnaryOperator first = this;
    return new LongUnaryOperator() {
      @Override
      public long applyAsLong(long operand) {
        return after.applyAsLong(first.applyAsLong(operand));
      }
    };
  }

  /** The operator that answers its operand; the same object on every call. */
  static LongUnaryOperator identity() {
    return Identities.LONG_UNARY_OPERATOR;
  }
}
