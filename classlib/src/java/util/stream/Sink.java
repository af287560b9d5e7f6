package java.util.stream;

import java.util.function.Consumer;
import java.util.function.DoubleConsumer;
import java.util.function.IntConsumer;
import java.util.function.LongConsumer;

/**
 * One stage of a running pipeline: it receives begin, the elements and end, and can ask its
 * upstream to stop. A stage accepts the element kind of its stream only.
 */
abstract class Sink implements Consumer<Object>, IntConsumer, LongConsumer, DoubleConsumer {
  /** Called once before the elements, with their count if known, else -1. */
  void begin(long size) {
  }

  /** Called once after the last element. */
  void end() {
  }

  /** Whether this stage wants no more elements. */
  boolean cancellationRequested() {
    return false;
  }

  @Override
  public void accept(Object value) {
    throw new IllegalStateException("reference element in a primitive stage");
  }

  @Override
  public void accept(int value) {
    throw new IllegalStateException("int element in another stage");
  }

  @Override
  public void accept(long value) {
    throw new IllegalStateException("long element in another stage");
  }

  @Override
  public void accept(double value) {
    throw new IllegalStateException("double element in another stage");
  }

  /** A stage that passes begin, end and cancellation on to the next one. */
  abstract static class Chained extends Sink {
    final Sink downstream;

    Chained(Sink downstream) {
      this.downstream = downstream;
    }

    @Override
    void begin(long size) {
      downstream.begin(-1);
    }

    @Override
    void end() {
      downstream.end();
    }

    @Override
    boolean cancellationRequested() {
      return downstream.cancellationRequested();
    }
  }
}
