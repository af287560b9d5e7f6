package java.util.function;

/** A function of one argument to a result of the same type. */
@FunctionalInterface
public interface UnaryOperator<T> extends Function<T, T> {

  /** The operator that answers its argument; the same object on every call. */
  @SuppressWarnings("unchecked")
  static <T> UnaryOperator<T> identity() {
    return (UnaryOperator<T>) Identities.UNARY_OPERATOR;
  }
}
