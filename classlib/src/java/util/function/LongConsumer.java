package java.util.function;

/** An operation on one long value that returns no result. */
@FunctionalInterface
public interface LongConsumer {
  void accept(long value);

  /** This operation, then {@code after} on the same value. */
  default LongConsumer andThen(final LongConsumer after) {
    if (after == null) throw new NullPointerException();
    final LongConsumer first = this;
    return new LongConsumer() {
      @Override
      public void accept(long value) {
        first.accept(value);
        after.accept(value);
      }
    };
  }
}
