package java.util.function;

/** A double-valued function of one argument. */
@FunctionalInterface
public interface ToDoubleFunction<T> {
  double applyAsDouble(T value);
}
