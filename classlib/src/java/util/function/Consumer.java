package java.util.function;

/** An operation on one argument that returns no result. */
@FunctionalInterface
public interface Consumer<T> {
  void accept(T t);

  /** This operation, then {@code after} on the same argument. */
  default Consumer<T> andThen(final Consumer<? super T> after) {
    if (after == null) throw new NullPointerException();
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
