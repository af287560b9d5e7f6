package java.util.function;

/** An operation on two arguments with no result. */
@FunctionalInterface
public interface BiConsumer<T, U> {
  void accept(T t, U u);
}
