package java.util.function;

/** An operation on one double value giving a double. */
@FunctionalInterface
public interface DoubleUnaryOperator {
  double applyAsDouble(double operand);

  /** {@code before}, then this operator on its result. */
  default DoubleUnaryOperator compose(final DoubleUnaryOperator before) {
    if (before == null) throw new NullPointerException();
    final DoubleUnaryOperator second = this;
    return new DoubleUnaryOperator() {
      @Override
      public double applyAsDouble(double operand) {
        return second.applyAsDouble(before.applyAsDouble(operand));
      }
    };
  }

  /** This operator, then {@code after} on its result. */
  default DoubleUnaryOperator andThen(final DoubleUnaryOperator after) {
    if (after == null) throw new NullPointerException();
    final DoubleUnaryOperator first = this;
    return new DoubleUnaryOperator() {
      @Override
      public double applyAsDouble(double operand) {
        return after.applyAsDouble(first.applyAsDouble(operand));
      }
    };
  }

  /** The operator that answers its operand; the same object on every call. */
  static DoubleUnaryOperator identity() {
    return Identities.DOUBLE_UNARY_OPERATOR;
  }
}
