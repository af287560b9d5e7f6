package java.util.function;

/** A function of one long argument. */
@FunctionalInterface
public interface LongFunction<R> {
  R apply(long value);
}
