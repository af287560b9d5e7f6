package java.util.function;

/** An operation on one argument without a result. */
@FunctionalInterface
public interface Consumer<T> {
  void accept(T t);

  default Consumer<T> andThen(Consumer<? super T> after) {
    if (after == null) {
      throw new NullPointerException();
    }
    final Consumer<T> first = this;
    return new Consumer<T>() {
      @Override
      public void accept(T t) {
        first.accept(t);
        after.accept(t);
      }
    };
  }
}
