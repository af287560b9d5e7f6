package java.util.function;

/** A function of one int argument giving a double. */
@FunctionalInterface
public interface IntToDoubleFunction {
  double applyAsDouble(int value);
}
