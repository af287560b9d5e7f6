package java.util.function;

/** An operation on one int value giving a int. */
@FunctionalInterface
public interface IntUnaryOperator {
  int applyAsInt(int operand);

  /** {@code before}, then this operator on its result. */
  default IntUnaryOperator compose(final IntUnaryOperator before) {
    if (before == null) throw new NullPointerException();
    final IntUnaryOperator second = this;
    return new IntUnaryOperator() {
      @Override
      public int applyAsInt(int operand) {
        return second.applyAsInt(before.applyAsInt(operand));
      }
    };
  }

  /** This operator, then {@code after} on its result. */
  default IntUnaryOperator andThen(final IntUnaryOperator after) {
    if (after == null) throw new NullPointerException();
    final IntUnaryOperator first = this;
    return new IntUnaryOperator() {
      @Override
      public int applyAsInt(int operand) {
        return after.applyAsInt(first.applyAsInt(operand));
      }
    };
  }

  /** The operator that answers its operand; the same object on every call. */
  static IntUnaryOperator identity() {
    return Identities.INT_UNARY_OPERATOR;
  }
}
