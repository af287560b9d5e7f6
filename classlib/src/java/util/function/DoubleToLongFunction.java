package java.util.function;

/** A function of one double argument giving a long. */
@FunctionalInterface
public interface DoubleToLongFunction {
  long applyAsLong(double value);
}
