package java.util.function;

/** A function of one int argument giving a long. */
@FunctionalInterface
public interface IntToLongFunction {
  long applyAsLong(int value);
}
