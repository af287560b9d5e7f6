package java.util.function;

/** An operation on two int values giving a int. */
@FunctionalInterface
public interface IntBinaryOperator {
  int applyAsInt(int left, int right);
}
