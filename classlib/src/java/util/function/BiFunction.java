package java.util.function;

/** A function of two arguments. */
@FunctionalInterface
public interface BiFunction<T, U, R> {
  R apply(T t, U u);
}
