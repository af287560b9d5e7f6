package java.util.function;

/** A function of one long argument giving a double. */
@FunctionalInterface
public interface LongToDoubleFunction {
  double applyAsDouble(long value);
}
