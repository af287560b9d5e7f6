package java.util.stream;

import java.util.LongSummaryStatistics;
import java.util.OptionalDouble;
import java.util.OptionalLong;
import java.util.PrimitiveIterator;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.function.BiConsumer;
import java.util.function.LongBinaryOperator;
import java.util.function.LongConsumer;
import java.util.function.LongFunction;
import java.util.function.LongPredicate;
import java.util.function.LongSupplier;
import java.util.function.LongUnaryOperator;
import java.util.function.ObjLongConsumer;
import java.util.function.Supplier;
import java.util.function.LongToIntFunction;
import java.util.function.LongToDoubleFunction;
/** A sequence of long values with lazy intermediate and eager terminal operations. */
public interface LongStream extends BaseStream<Long, LongStream> {
  LongStream filter(LongPredicate predicate);

  LongStream map(LongUnaryOperator mapper);

  <U> Stream<U> mapToObj(LongFunction<? extends U> mapper);

  IntStream mapToInt(LongToIntFunction mapper);

  DoubleStream mapToDouble(LongToDoubleFunction mapper);

  DoubleStream asDoubleStream();

  LongStream flatMap(LongFunction<? extends LongStream> mapper);

  LongStream distinct();

  LongStream sorted();

  LongStream peek(LongConsumer action);

  LongStream limit(long maxSize);

  LongStream skip(long n);

  void forEach(LongConsumer action);

  void forEachOrdered(LongConsumer action);

  long[] toArray();

  long reduce(long identity, LongBinaryOperator op);

  OptionalLong reduce(LongBinaryOperator op);

  <R> R collect(Supplier<R> supplier, ObjLongConsumer<R> accumulator, BiConsumer<R, R> combiner);

  long sum();

  OptionalLong min();

  OptionalLong max();

  long count();

  OptionalDouble average();

  LongSummaryStatistics summaryStatistics();

  boolean anyMatch(LongPredicate predicate);

  boolean allMatch(LongPredicate predicate);

  boolean noneMatch(LongPredicate predicate);

  OptionalLong findFirst();

  OptionalLong findAny();

  Stream<Long> boxed();

  @Override
  LongStream sequential();

  @Override
  LongStream parallel();

  @Override
  PrimitiveIterator.OfLong iterator();

  @Override
  Spliterator.OfLong spliterator();

  static Builder builder() {
    return new LongPipeline.StreamBuilder();
  }

  static LongStream empty() {
    return StreamSupport.longStream(Spliterators.emptyLongSpliterator(), false);
  }

  static LongStream of(long t) {
    return StreamSupport.longStream(Spliterators.spliterator(new long[] {t},
        Spliterator.ORDERED | Spliterator.IMMUTABLE), false);
  }

  static LongStream of(long... values) {
    return java.util.Arrays.stream(values);
  }

  static LongStream iterate(final long seed, final LongUnaryOperator f) {
    if (f == null) {
      throw new NullPointerException();
    }
    Spliterator.OfLong s = new Spliterators.AbstractLongSpliterator(Long.MAX_VALUE,
        Spliterator.ORDERED | Spliterator.IMMUTABLE | Spliterator.NONNULL) {
      private boolean started;
      private long current;

      @Override
      public boolean tryAdvance(LongConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        current = started ? f.applyAsLong(current) : seed;
        started = true;
        action.accept(current);
        return true;
      }
    };
    return StreamSupport.longStream(s, false);
  }

  static LongStream generate(final LongSupplier s) {
    if (s == null) {
      throw new NullPointerException();
    }
    Spliterator.OfLong g = new Spliterators.AbstractLongSpliterator(Long.MAX_VALUE,
        Spliterator.IMMUTABLE | Spliterator.NONNULL) {
      @Override
      public boolean tryAdvance(LongConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        action.accept(s.getAsLong());
        return true;
      }
    };
    return StreamSupport.longStream(g, false);
  }

  static LongStream range(long startInclusive, long endExclusive) {
    if (startInclusive >= endExclusive) {
      return empty();
    }
    return rangeClosed(startInclusive, endExclusive - 1);
  }

  static LongStream rangeClosed(final long startInclusive, final long endInclusive) {
    if (startInclusive > endInclusive) {
      return empty();
    }
    long span = (long) endInclusive - (long) startInclusive + 1;
    Spliterator.OfLong s = new Spliterators.AbstractLongSpliterator(span > 0 ? span : Long.MAX_VALUE,
        Spliterator.ORDERED | Spliterator.SIZED | Spliterator.IMMUTABLE | Spliterator.NONNULL
            | Spliterator.DISTINCT | Spliterator.SORTED) {
      private long next = startInclusive;
      private boolean done;

      @Override
      public boolean tryAdvance(LongConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        if (done) {
          return false;
        }
        long value = next;
        if (value == endInclusive) {
          done = true;
        } else {
          next = value + 1;
        }
        action.accept(value);
        return true;
      }

      @Override
      public void forEachRemaining(LongConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        if (done) {
          return;
        }
        done = true;
        long last = endInclusive;
        long value = next;
        for (; value < last; value++) {
          action.accept(value);
        }
        action.accept(last);
      }

      @Override
      public java.util.Comparator<? super Long> getComparator() {
        return null;
      }
    };
    return StreamSupport.longStream(s, false);
  }

  static LongStream concat(final LongStream a, final LongStream b) {
    if (a == null || b == null) {
      throw new NullPointerException();
    }
    final Spliterator.OfLong first = a.spliterator();
    final Spliterator.OfLong second = b.spliterator();
    Spliterator.OfLong both = new Spliterators.AbstractLongSpliterator(Long.MAX_VALUE, 0) {
      private boolean inFirst = true;

      @Override
      public boolean tryAdvance(LongConsumer action) {
        if (inFirst) {
          if (first.tryAdvance(action)) {
            return true;
          }
          inFirst = false;
        }
        return second.tryAdvance(action);
      }
    };
    return StreamSupport.longStream(both, a.isParallel() || b.isParallel()).onClose(new Runnable() {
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
  public interface Builder extends LongConsumer {
    @Override
    void accept(long t);

    default Builder add(long t) {
      accept(t);
      return this;
    }

    LongStream build();
  }
}
