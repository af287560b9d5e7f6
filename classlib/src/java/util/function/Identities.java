package java.util.function;

// The identity functions of the interfaces: one object each, so that every
// call of an interface's identity() answers the same one.
final class Identities {
  private Identities() {}

  static final Function<Object, Object> FUNCTION =
      new Function<Object, Object>() {
        @Override
        public Object apply(Object t) {
          return t;
        }
      };

  static final UnaryOperator<Object> UNARY_OPERATOR =
      new UnaryOperator<Object>() {
        @Override
        public Object apply(Object t) {
          return t;
        }
      };

  static final DoubleUnaryOperator DOUBLE_UNARY_OPERATOR =
      new DoubleUnaryOperator() {
        @Override
        public double applyAsDouble(double operand) {
          return operand;
        }
      };

  static final IntUnaryOperator INT_UNARY_OPERATOR =
      new IntUnaryOperator() {
        @Override
        public int applyAsInt(int operand) {
          return operand;
        }
      };

  static final LongUnaryOperator LONG_UNARY_OPERATOR =
      new LongUnaryOperator() {
        @Override
        public long applyAsLong(long operand) {
          return operand;
        }
      };
}
