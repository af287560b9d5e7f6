package java.util.stream;

import java.util.Comparator;
import java.util.Iterator;
import java.util.Optional;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.function.BiConsumer;
import java.util.function.BiFunction;
import java.util.function.BinaryOperator;
import java.util.function.Consumer;
import java.util.function.Function;
import java.util.function.IntFunction;
import java.util.function.Predicate;
import java.util.function.Supplier;
import java.util.function.UnaryOperator;

/** A sequence of objects with lazy intermediate and eager terminal operations. */
public interface Stream<T> extends BaseStream<T, Stream<T>> {
  Stream<T> filter(Predicate<? super T> predicate);

  <R> Stream<R> map(Function<? super T, ? extends R> mapper);

  <R> Stream<R> flatMap(Function<? super T, ? extends Stream<? extends R>> mapper);

  IntStream mapToInt(java.util.function.ToIntFunction<? super T> mapper);

  IntStream flatMapToInt(Function<? super T, ? extends IntStream> mapper);

  LongStream mapToLong(java.util.function.ToLongFunction<? super T> mapper);

  LongStream flatMapToLong(Function<? super T, ? extends LongStream> mapper);

  DoubleStream mapToDouble(java.util.function.ToDoubleFunction<? super T> mapper);

  DoubleStream flatMapToDouble(Function<? super T, ? extends DoubleStream> mapper);

  Stream<T> distinct();

  Stream<T> sorted();

  Stream<T> sorted(Comparator<? super T> comparator);

  Stream<T> peek(Consumer<? super T> action);

  Stream<T> limit(long maxSize);

  Stream<T> skip(long n);

  void forEach(Consumer<? super T> action);

  void forEachOrdered(Consumer<? super T> action);

  Object[] toArray();

  <A> A[] toArray(IntFunction<A[]> generator);

  T reduce(T identity, BinaryOperator<T> accumulator);

  Optional<T> reduce(BinaryOperator<T> accumulator);

  <U> U reduce(U identity, BiFunction<U, ? super T, U> accumulator, BinaryOperator<U> combiner);

  <R> R collect(Supplier<R> supplier, BiConsumer<R, ? super T> accumulator,
      BiConsumer<R, R> combiner);

  <R, A> R collect(Collector<? super T, A, R> collector);

  Optional<T> min(Comparator<? super T> comparator);

  Optional<T> max(Comparator<? super T> comparator);

  long count();

  boolean anyMatch(Predicate<? super T> predicate);

  boolean allMatch(Predicate<? super T> predicate);

  boolean noneMatch(Predicate<? super T> predicate);

  Optional<T> findFirst();

  Optional<T> findAny();

  static <T> Builder<T> builder() {
    return new StreamBuilder<T>();
  }

  static <T> Stream<T> empty() {
    return StreamSupport.stream(Spliterators.<T>emptySpliterator(), false);
  }

  static <T> Stream<T> of(T t) {
    return StreamSupport.stream(
        Spliterators.<T>spliterator(new Object[] {t}, Spliterator.ORDERED | Spliterator.IMMUTABLE),
        false);
  }

  @SafeVarargs
  static <T> Stream<T> of(T... values) {
    return java.util.Arrays.stream(values);
  }

  static <T> Stream<T> iterate(final T seed, final UnaryOperator<T> f) {
    if (f == null) {
      throw new NullPointerException();
    }
    Spliterator<T> s = new Spliterators.AbstractSpliterator<T>(Long.MAX_VALUE,
        Spliterator.ORDERED | Spliterator.IMMUTABLE) {
      private boolean started;
      private T current;

      @Override
      public boolean tryAdvance(Consumer<? super T> action) {
        if (action == null) {
          throw new NullPointerException();
        }
        current = started ? f.apply(current) : seed;
        started = true;
        action.accept(current);
        return true;
      }
    };
    return StreamSupport.stream(s, false);
  }

  static <T> Stream<T> generate(final Supplier<T> s) {
    if (s == null) {
      throw new NullPointerException();
    }
    Spliterator<T> g = new Spliterators.AbstractSpliterator<T>(Long.MAX_VALUE,
        Spliterator.IMMUTABLE) {
      @Override
      public boolean tryAdvance(Consumer<? super T> action) {
        if (action == null) {
          throw new NullPointerException();
        }
        action.accept(s.get());
        return true;
      }
    };
    return StreamSupport.stream(g, false);
  }

  static <T> Stream<T> concat(Stream<? extends T> a, Stream<? extends T> b) {
    if (a == null || b == null) {
      throw new NullPointerException();
    }
    @SuppressWarnings("unchecked")
    Spliterator<T> first = (Spliterator<T>) a.spliterator();
    @SuppressWarnings("unchecked")
    Spliterator<T> second = (Spliterator<T>) b.spliterator();
    Stream<T> result = StreamSupport.stream(new ConcatSpliterator<T>(first, second),
        a.isParallel() || b.isParallel());
    final Stream<? extends T> closeA = a;
    final Stream<? extends T> closeB = b;
    return result.onClose(new Runnable() {
      @Override
      public void run() {
        PipelineState.runBoth(new Runnable() {
          @Override
          public void run() {
            closeA.close();
          }
        }, new Runnable() {
          @Override
          public void run() {
            closeB.close();
          }
        });
      }
    });
  }

  /** A builder of a stream, element by element. */
  public interface Builder<T> extends Consumer<T> {
    @Override
    void accept(T t);

    default Builder<T> add(T t) {
      accept(t);
      return this;
    }

    Stream<T> build();
  }
}
