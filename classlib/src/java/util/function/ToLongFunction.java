package java.util.function;

/** A long-valued function of one argument. */
@FunctionalInterface
public interface ToLongFunction<T> {
  long applyAsLong(T value);
}
