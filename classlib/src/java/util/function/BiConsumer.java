package java.util.function;

/** An operation on two arguments that returns no result. */
@FunctionalInterface
public interface BiConsumer<T, U> {
  void accept(T t, U u);

  /** This operation, then {@code after} on the same arguments. */
  default BiConsumer<T, U> andThen(final BiConsumer<? super T, ? super U> after) {
    if (after == null) throw new NullPointerException();
    final BiConsumer<T, U> first = this;
    return new BiConsumer<T, U>() {
      @Override
      public void accept(T t, U u) {
        first.accept(t, u);
        after.accept(t, u);
      }
    };
  }
}
