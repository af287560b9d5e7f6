package java.util.function;

/** An operation on one int value that returns no result. */
@FunctionalInterface
public interface IntConsumer {
  void accept(int value);

  /** This operation, then {@code after} on the same value. */
  default IntConsumer andThen(final IntConsumer after) {
    if (after == null) throw new NullPointerException();
    final IntConsumer first = this;
    return new IntConsumer() {
      @Override
      public void accept(int value) {
        first.accept(value);
        after.accept(value);
      }
    };
  }
}
