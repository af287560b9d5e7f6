package java.util.stream;

import java.util.DoubleSummaryStatistics;
import java.util.OptionalDouble;
import java.util.OptionalDouble;
import java.util.PrimitiveIterator;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.function.BiConsumer;
import java.util.function.DoubleBinaryOperator;
import java.util.function.DoubleConsumer;
import java.util.function.DoubleFunction;
import java.util.function.DoublePredicate;
import java.util.function.DoubleSupplier;
import java.util.function.DoubleUnaryOperator;
import java.util.function.ObjDoubleConsumer;
import java.util.function.Supplier;
import java.util.function.DoubleToIntFunction;
import java.util.function.DoubleToLongFunction;
/** A sequence of double values with lazy intermediate and eager terminal operations. */
public interface DoubleStream extends BaseStream<Double, DoubleStream> {
  DoubleStream filter(DoublePredicate predicate);

  DoubleStream map(DoubleUnaryOperator mapper);

  <U> Stream<U> mapToObj(DoubleFunction<? extends U> mapper);

  IntStream mapToInt(DoubleToIntFunction mapper);

  LongStream mapToLong(DoubleToLongFunction mapper);

  DoubleStream flatMap(DoubleFunction<? extends DoubleStream> mapper);

  DoubleStream distinct();

  DoubleStream sorted();

  DoubleStream peek(DoubleConsumer action);

  DoubleStream limit(long maxSize);

  DoubleStream skip(long n);

  void forEach(DoubleConsumer action);

  void forEachOrdered(DoubleConsumer action);

  double[] toArray();

  double reduce(double identity, DoubleBinaryOperator op);

  OptionalDouble reduce(DoubleBinaryOperator op);

  <R> R collect(Supplier<R> supplier, ObjDoubleConsumer<R> accumulator, BiConsumer<R, R> combiner);

  double sum();

  OptionalDouble min();

  OptionalDouble max();

  long count();

  OptionalDouble average();

  DoubleSummaryStatistics summaryStatistics();

  boolean anyMatch(DoublePredicate predicate);

  boolean allMatch(DoublePredicate predicate);

  boolean noneMatch(DoublePredicate predicate);

  OptionalDouble findFirst();

  OptionalDouble findAny();

  Stream<Double> boxed();

  @Override
  DoubleStream sequential();

  @Override
  DoubleStream parallel();

  @Override
  PrimitiveIterator.OfDouble iterator();

  @Override
  Spliterator.OfDouble spliterator();

  static Builder builder() {
    return new DoublePipeline.StreamBuilder();
  }

  static DoubleStream empty() {
    return StreamSupport.doubleStream(Spliterators.emptyDoubleSpliterator(), false);
  }

  static DoubleStream of(double t) {
    return StreamSupport.doubleStream(Spliterators.spliterator(new double[] {t},
        Spliterator.ORDERED | Spliterator.IMMUTABLE), false);
  }

  static DoubleStream of(double... values) {
    return java.util.Arrays.stream(values);
  }

  static DoubleStream iterate(final double seed, final DoubleUnaryOperator f) {
    if (f == null) {
      throw new NullPointerException();
    }
    Spliterator.OfDouble s = new Spliterators.AbstractDoubleSpliterator(Long.MAX_VALUE,
        Spliterator.ORDERED | Spliterator.IMMUTABLE | Spliterator.NONNULL) {
      private boolean started;
      private double current;

      @Override
      public boolean tryAdvance(DoubleConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        current = started ? f.applyAsDouble(current) : seed;
        started = true;
        action.accept(current);
        return true;
      }
    };
    return StreamSupport.doubleStream(s, false);
  }

  static DoubleStream generate(final DoubleSupplier s) {
    if (s == null) {
      throw new NullPointerException();
    }
    Spliterator.OfDouble g = new Spliterators.AbstractDoubleSpliterator(Long.MAX_VALUE,
        Spliterator.IMMUTABLE | Spliterator.NONNULL) {
      @Override
      public boolean tryAdvance(DoubleConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        action.accept(s.getAsDouble());
        return true;
      }
    };
    return StreamSupport.doubleStream(g, false);
  }

  static DoubleStream concat(final DoubleStream a, final DoubleStream b) {
    if (a == null || b == null) {
      throw new NullPointerException();
    }
    final Spliterator.OfDouble first = a.spliterator();
    final Spliterator.OfDouble second = b.spliterator();
    Spliterator.OfDouble both = new Spliterators.AbstractDoubleSpliterator(Long.MAX_VALUE, 0) {
      private boolean inFirst = true;

      @Override
      public boolean tryAdvance(DoubleConsumer action) {
        if (inFirst) {
          if (first.tryAdvance(action)) {
            return true;
          }
          inFirst = false;
        }
        return second.tryAdvance(action);
      }
    };
    return StreamSupport.doubleStream(both, a.isParallel() || b.isParallel()).onClose(new Runnable() {
      @Override
      public void run() {
        PipelineState.runBoth(new Runnable() {
          @Override
          public void run() {
            a.close();
          }
        }, new Runnable() {
          @Override
          public void run() {
            b.close();
          }
        });
      }
    });
  }

  /** A builder of a stream, value by value. */
  public interface Builder extends DoubleConsumer {
    @Override
    void accept(double t);

    default Builder add(double t) {
      accept(t);
      return this;
    }

    DoubleStream build();
  }
}
