package java.util.function;

/** A function of one long argument giving a int. */
@FunctionalInterface
public interface LongToIntFunction {
  int applyAsInt(long value);
}
