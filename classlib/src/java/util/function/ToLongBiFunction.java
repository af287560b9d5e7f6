package java.util.function;

/** A long-valued function of two arguments. */
@FunctionalInterface
public interface ToLongBiFunction<T, U> {
  long applyAsLong(T t, U u);
}
