package java.util.stream;

import java.util.IntSummaryStatistics;
import java.util.OptionalDouble;
import java.util.OptionalInt;
import java.util.PrimitiveIterator;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.function.BiConsumer;
import java.util.function.IntBinaryOperator;
import java.util.function.IntConsumer;
import java.util.function.IntFunction;
import java.util.function.IntPredicate;
import java.util.function.IntSupplier;
import java.util.function.IntUnaryOperator;
import java.util.function.ObjIntConsumer;
import java.util.function.Supplier;
import java.util.function.IntToLongFunction;
import java.util.function.IntToDoubleFunction;
/** A sequence of int values with lazy intermediate and eager terminal operations. */
public interface IntStream extends BaseStream<Integer, IntStream> {
  IntStream filter(IntPredicate predicate);

  IntStream map(IntUnaryOperator mapper);

  <U> Stream<U> mapToObj(IntFunction<? extends U> mapper);

  LongStream mapToLong(IntToLongFunction mapper);

  DoubleStream mapToDouble(IntToDoubleFunction mapper);

  LongStream asLongStream();

  DoubleStream asDoubleStream();

  IntStream flatMap(IntFunction<? extends IntStream> mapper);

  IntStream distinct();

  IntStream sorted();

  IntStream peek(IntConsumer action);

  IntStream limit(long maxSize);

  IntStream skip(long n);

  void forEach(IntConsumer action);

  void forEachOrdered(IntConsumer action);

  int[] toArray();

  int reduce(int identity, IntBinaryOperator op);

  OptionalInt reduce(IntBinaryOperator op);

  <R> R collect(Supplier<R> supplier, ObjIntConsumer<R> accumulator, BiConsumer<R, R> combiner);

  int sum();

  OptionalInt min();

  OptionalInt max();

  long count();

  OptionalDouble average();

  IntSummaryStatistics summaryStatistics();

  boolean anyMatch(IntPredicate predicate);

  boolean allMatch(IntPredicate predicate);

  boolean noneMatch(IntPredicate predicate);

  OptionalInt findFirst();

  OptionalInt findAny();

  Stream<Integer> boxed();

  @Override
  IntStream sequential();

  @Override
  IntStream parallel();

  @Override
  PrimitiveIterator.OfInt iterator();

  @Override
  Spliterator.OfInt spliterator();

  static Builder builder() {
    return new IntPipeline.StreamBuilder();
  }

  static IntStream empty() {
    return StreamSupport.intStream(Spliterators.emptyIntSpliterator(), false);
  }

  static IntStream of(int t) {
    return StreamSupport.intStream(Spliterators.spliterator(new int[] {t},
        Spliterator.ORDERED | Spliterator.IMMUTABLE), false);
  }

  static IntStream of(int... values) {
    return java.util.Arrays.stream(values);
  }

  static IntStream iterate(final int seed, final IntUnaryOperator f) {
    if (f == null) {
      throw new NullPointerException();
    }
    Spliterator.OfInt s = new Spliterators.AbstractIntSpliterator(Long.MAX_VALUE,
        Spliterator.ORDERED | Spliterator.IMMUTABLE | Spliterator.NONNULL) {
      private boolean started;
      private int current;

      @Override
      public boolean tryAdvance(IntConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        current = started ? f.applyAsInt(current) : seed;
        started = true;
        action.accept(current);
        return true;
      }
    };
    return StreamSupport.intStream(s, false);
  }

  static IntStream generate(final IntSupplier s) {
    if (s == null) {
      throw new NullPointerException();
    }
    Spliterator.OfInt g = new Spliterators.AbstractIntSpliterator(Long.MAX_VALUE,
        Spliterator.IMMUTABLE | Spliterator.NONNULL) {
      @Override
      public boolean tryAdvance(IntConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        action.accept(s.getAsInt());
        return true;
      }
    };
    return StreamSupport.intStream(g, false);
  }

  static IntStream range(int startInclusive, int endExclusive) {
    if (startInclusive >= endExclusive) {
      return empty();
    }
    return rangeClosed(startInclusive, endExclusive - 1);
  }

  static IntStream rangeClosed(final int startInclusive, final int endInclusive) {
    if (startInclusive > endInclusive) {
      return empty();
    }
    long span = (long) endInclusive - (long) startInclusive + 1;
    Spliterator.OfInt s = new Spliterators.AbstractIntSpliterator(span > 0 ? span : Long.MAX_VALUE,
        Spliterator.ORDERED | Spliterator.SIZED | Spliterator.IMMUTABLE | Spliterator.NONNULL
            | Spliterator.DISTINCT | Spliterator.SORTED) {
      private int next = startInclusive;
      private boolean done;

      @Override
      public boolean tryAdvance(IntConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        if (done) {
          return false;
        }
        int value = next;
        if (value == endInclusive) {
          done = true;
        } else {
          next = value + 1;
        }
        action.accept(value);
        return true;
      }

      @Override
      public void forEachRemaining(IntConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        if (done) {
          return;
        }
        done = true;
        int last = endInclusive;
        int value = next;
        for (; value < last; value++) {
          action.accept(value);
        }
        action.accept(last);
      }

      @Override
      public java.util.Comparator<? super Integer> getComparator() {
        return null;
      }
    };
    return StreamSupport.intStream(s, false);
  }

  static IntStream concat(final IntStream a, final IntStream b) {
    if (a == null || b == null) {
      throw new NullPointerException();
    }
    final Spliterator.OfInt first = a.spliterator();
    final Spliterator.OfInt second = b.spliterator();
    Spliterator.OfInt both = new Spliterators.AbstractIntSpliterator(Long.MAX_VALUE, 0) {
      private boolean inFirst = true;

      @Override
      public boolean tryAdvance(IntConsumer action) {
        if (inFirst) {
          if (first.tryAdvance(action)) {
            return true;
          }
          inFirst = false;
        }
        return second.tryAdvance(action);
      }
    };
    return StreamSupport.intStream(both, a.isParallel() || b.isParallel()).onClose(new Runnable() {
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
  public interface Builder extends IntConsumer {
    @Override
    void accept(int t);

    default Builder add(int t) {
      accept(t);
      return this;
    }

    IntStream build();
  }
}
