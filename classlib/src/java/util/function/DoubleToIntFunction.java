package java.util.function;

/** A function of one double argument giving a int. */
@FunctionalInterface
public interface DoubleToIntFunction {
  int applyAsInt(double value);
}
