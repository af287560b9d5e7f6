package java.util;

import java.util.function.Consumer;
import java.util.function.DoubleConsumer;
import java.util.function.IntConsumer;
import java.util.function.LongConsumer;

/** An iterator over primitive values, with the consumer type T_CONS. */
public interface PrimitiveIterator<T, T_CONS> extends Iterator<T> {
  void forEachRemaining(T_CONS action);

  /** An iterator over int values. */
  public interface OfInt extends PrimitiveIterator<Integer, IntConsumer> {
    int nextInt();

    @Override
    default void forEachRemaining(IntConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      while (hasNext()) {
        action.accept(nextInt());
      }
    }

    @Override
    default Integer next() {
      return nextInt();
    }

    @Override
    default void forEachRemaining(final Consumer<? super Integer> action) {
      if (action instanceof IntConsumer) {
        forEachRemaining((IntConsumer) action);
        return;
      }
      if (action == null) {
        throw new NullPointerException();
      }
      while (hasNext()) {
        action.accept(nextInt());
      }
    }
  }

  /** An iterator over long values. */
  public interface OfLong extends PrimitiveIterator<Long, LongConsumer> {
    long nextLong();

    @Override
    default void forEachRemaining(LongConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      while (hasNext()) {
        action.accept(nextLong());
      }
    }

    @Override
    default Long next() {
      return nextLong();
    }

    @Override
    default void forEachRemaining(final Consumer<? super Long> action) {
      if (action instanceof LongConsumer) {
        forEachRemaining((LongConsumer) action);
        return;
      }
      if (action == null) {
        throw new NullPointerException();
      }
      while (hasNext()) {
        action.accept(nextLong());
      }
    }
  }

  /** An iterator over double values. */
  public interface OfDouble extends PrimitiveIterator<Double, DoubleConsumer> {
    double nextDouble();

    @Override
    default void forEachRemaining(DoubleConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      while (hasNext()) {
        action.accept(nextDouble());
      }
    }

    @Override
    default Double next() {
      return nextDouble();
    }

    @Override
    default void forEachRemaining(final Consumer<? super Double> action) {
      if (action instanceof DoubleConsumer) {
        forEachRemaining((DoubleConsumer) action);
        return;
      }
      if (action == null) {
        throw new NullPointerException();
      }
      while (hasNext()) {
        action.accept(nextDouble());
      }
    }
  }
}
