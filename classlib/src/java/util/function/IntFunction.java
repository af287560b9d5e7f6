package java.util.function;

/** A function of one int argument. */
@FunctionalInterface
public interface IntFunction<R> {
  R apply(int value);
}
