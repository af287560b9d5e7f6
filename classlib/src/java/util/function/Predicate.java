package java.util.function;

/** A boolean-valued function of one argument. */
@FunctionalInterface
public interface Predicate<T> {
  boolean test(T t);
}
