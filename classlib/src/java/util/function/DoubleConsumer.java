package java.util.function;

/** An operation on one double value that returns no result. */
@FunctionalInterface
public interface DoubleConsumer {
  void accept(double value);

  /** This operation, then {@code after} on the same value. */
  default DoubleConsumer andThen(final DoubleConsumer after) {
    if (after == null) throw new NullPointerException();
    final DoubleConsumer first = this;
    return new DoubleConsumer() {
      @Override
      public void accept(double value) {
        first.accept(value);
        after.accept(value);
      }
    };
  }
}
