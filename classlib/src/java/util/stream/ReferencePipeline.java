package java.util.stream;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.HashSet;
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

/** The stages of a stream of objects. */
abstract class ReferencePipeline<T> extends Stage implements Stream<T> {
  ReferencePipeline(PipelineState state) {
    super(state);
  }

  ReferencePipeline(Stage previous, boolean cancels) {
    super(previous, cancels);
  }

  /** The source stage. */
  static final class Head<T> extends ReferencePipeline<T> {
    Head(PipelineState state) {
      super(state);
    }

    @Override
    Sink wrap(Sink downstream) {
      return downstream;
    }
  }

  /** A stage whose sink is made by an operation. */
  abstract static class Op<T> extends ReferencePipeline<T> {
    Op(Stage previous) {
      super(previous, false);
    }

    Op(Stage previous, boolean cancels) {
      super(previous, cancels);
    }
  }

  static void requireNonNull(Object o) {
    if (o == null) {
      throw new NullPointerException();
    }
  }

  // ---- BaseStream

  @Override
  @SuppressWarnings("unchecked")
  public Spliterator<T> spliterator() {
    return (Spliterator<T>) pull(new PullSpliterator.OfRef<T>());
  }

  @Override
  public Iterator<T> iterator() {
    return Spliterators.iterator(spliterator());
  }

  @Override
  public boolean isParallel() {
    return parallelFlag();
  }

  @Override
  public Stream<T> sequential() {
    state.parallel = false;
    return this;
  }

  @Override
  public Stream<T> parallel() {
    state.parallel = true;
    return this;
  }

  @Override
  public Stream<T> unordered() {
    return new Op<T>(this) {
      @Override
      Sink wrap(Sink downstream) {
        return downstream;
      }
    };
  }

  @Override
  public Stream<T> onClose(Runnable closeHandler) {
    addCloseAction(closeHandler);
    return this;
  }

  @Override
  public void close() {
    closeState();
  }

  // ---- intermediate operations

  @Override
  public Stream<T> filter(final Predicate<? super T> predicate) {
    requireNonNull(predicate);
    return new Op<T>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            if (predicate.test((T) t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  public <R> Stream<R> map(final Function<? super T, ? extends R> mapper) {
    requireNonNull(mapper);
    return new Op<R>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            down.accept(mapper.apply((T) t));
          }
        };
      }
    };
  }

  @Override
  public <R> Stream<R> flatMap(final Function<? super T, ? extends Stream<? extends R>> mapper) {
    requireNonNull(mapper);
    return new Op<R>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            Stream<? extends R> inner = mapper.apply((T) t);
            if (inner == null) {
              return;
            }
            try {
              // Pulled one element at a time, so that a short-circuiting stage downstream stops
              // an infinite inner stream.
              Spliterator<? extends R> s = inner.sequential().spliterator();
              while (!down.cancellationRequested() && s.tryAdvance(down)) {
              }
            } finally {
              inner.close();
            }
          }
        };
      }
    };
  }

  @Override
  public IntStream mapToInt(final java.util.function.ToIntFunction<? super T> mapper) {
    requireNonNull(mapper);
    return new IntPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            down.accept(mapper.applyAsInt((T) t));
          }
        };
      }
    };
  }

  @Override
  public IntStream flatMapToInt(final Function<? super T, ? extends IntStream> mapper) {
    requireNonNull(mapper);
    return new IntPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            IntStream inner = mapper.apply((T) t);
            if (inner == null) {
              return;
            }
            try {
              Spliterator.OfInt s = inner.sequential().spliterator();
              while (!down.cancellationRequested()
                  && s.tryAdvance((java.util.function.IntConsumer) down)) {
              }
            } finally {
              inner.close();
            }
          }
        };
      }
    };
  }

  @Override
  public LongStream mapToLong(final java.util.function.ToLongFunction<? super T> mapper) {
    requireNonNull(mapper);
    return new LongPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            down.accept(mapper.applyAsLong((T) t));
          }
        };
      }
    };
  }

  @Override
  public LongStream flatMapToLong(final Function<? super T, ? extends LongStream> mapper) {
    requireNonNull(mapper);
    return new LongPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            LongStream inner = mapper.apply((T) t);
            if (inner == null) {
              return;
            }
            try {
              Spliterator.OfLong s = inner.sequential().spliterator();
              while (!down.cancellationRequested()
                  && s.tryAdvance((java.util.function.LongConsumer) down)) {
              }
            } finally {
              inner.close();
            }
          }
        };
      }
    };
  }

  @Override
  public DoubleStream mapToDouble(final java.util.function.ToDoubleFunction<? super T> mapper) {
    requireNonNull(mapper);
    return new DoublePipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            down.accept(mapper.applyAsDouble((T) t));
          }
        };
      }
    };
  }

  @Override
  public DoubleStream flatMapToDouble(final Function<? super T, ? extends DoubleStream> mapper) {
    requireNonNull(mapper);
    return new DoublePipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            DoubleStream inner = mapper.apply((T) t);
            if (inner == null) {
              return;
            }
            try {
              Spliterator.OfDouble s = inner.sequential().spliterator();
              while (!down.cancellationRequested()
                  && s.tryAdvance((java.util.function.DoubleConsumer) down)) {
              }
            } finally {
              inner.close();
            }
          }
        };
      }
    };
  }

  @Override
  public Stream<T> distinct() {
    return new Op<T>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private HashSet<Object> seen;

          @Override
          void begin(long size) {
            seen = new HashSet<Object>();
            down.begin(-1);
          }

          @Override
          void end() {
            seen = null;
            down.end();
          }

          @Override
          public void accept(Object t) {
            if (seen.add(t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  @SuppressWarnings("unchecked")
  public Stream<T> sorted() {
    return sorted((Comparator<? super T>) NaturalOrder.INSTANCE);
  }

  /** Comparable's order, failing with ClassCastException on other elements. */
  static final class NaturalOrder implements Comparator<Object> {
    static final NaturalOrder INSTANCE = new NaturalOrder();

    @Override
    @SuppressWarnings("unchecked")
    public int compare(Object a, Object b) {
      return ((Comparable<Object>) a).compareTo(b);
    }
  }

  @Override
  public Stream<T> sorted(final Comparator<? super T> comparator) {
    requireNonNull(comparator);
    return new Op<T>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private ArrayList<Object> items;

          @Override
          void begin(long size) {
            if (size >= Integer.MAX_VALUE - 8) {
              throw new IllegalArgumentException("Stream size exceeds max array size");
            }
            items = size >= 0 ? new ArrayList<Object>((int) size) : new ArrayList<Object>();
          }

          @Override
          public void accept(Object t) {
            items.add(t);
          }

          @Override
          boolean cancellationRequested() {
            return false;
          }

          @Override
          @SuppressWarnings("unchecked")
          void end() {
            Object[] array = items.toArray();
            items = null;
            Arrays.sort(array, (Comparator<Object>) comparator);
            down.begin(array.length);
            for (int i = 0; i < array.length && !down.cancellationRequested(); i++) {
              down.accept(array[i]);
            }
            down.end();
          }
        };
      }
    };
  }

  @Override
  public Stream<T> peek(final Consumer<? super T> action) {
    requireNonNull(action);
    return new Op<T>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object t) {
            action.accept((T) t);
            down.accept(t);
          }
        };
      }
    };
  }

  @Override
  public Stream<T> limit(final long maxSize) {
    if (maxSize < 0) {
      throw new IllegalArgumentException(Long.toString(maxSize));
    }
    return new Op<T>(this, true) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private long left = maxSize;

          @Override
          public void accept(Object t) {
            if (left > 0) {
              left--;
              down.accept(t);
            }
          }

          @Override
          boolean cancellationRequested() {
            return left == 0 || down.cancellationRequested();
          }
        };
      }
    };
  }

  @Override
  public Stream<T> skip(final long n) {
    if (n < 0) {
      throw new IllegalArgumentException(Long.toString(n));
    }
    if (n == 0) {
      return this;
    }
    return new Op<T>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private long toSkip = n;

          @Override
          public void accept(Object t) {
            if (toSkip > 0) {
              toSkip--;
            } else {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  // ---- terminal operations

  /** A terminal sink that reports a result. */
  abstract static class Terminal<R> extends Sink {
    abstract R result();
  }

  final <R> R run(Terminal<R> terminal, boolean shortCircuit) {
    evaluate(terminal, shortCircuit);
    return terminal.result();
  }

  @Override
  public void forEach(final Consumer<? super T> action) {
    requireNonNull(action);
    evaluate(new Sink() {
      @Override
      @SuppressWarnings("unchecked")
      public void accept(Object t) {
        action.accept((T) t);
      }
    }, false);
  }

  @Override
  public void forEachOrdered(Consumer<? super T> action) {
    forEach(action);
  }

  private ArrayList<Object> toList() {
    return run(new Terminal<ArrayList<Object>>() {
      private final ArrayList<Object> list = new ArrayList<Object>();

      @Override
      public void accept(Object t) {
        list.add(t);
      }

      @Override
      ArrayList<Object> result() {
        return list;
      }
    }, false);
  }

  @Override
  public Object[] toArray() {
    return toList().toArray();
  }

  @Override
  public <A> A[] toArray(IntFunction<A[]> generator) {
    requireNonNull(generator);
    ArrayList<Object> list = toList();
    A[] array = generator.apply(list.size());
    if (array.length != list.size()) {
      throw new IllegalStateException("Begin size " + list.size() + " is not equal to fixed size "
          + array.length);
    }
    Object[] target = array;
    for (int i = 0; i < target.length; i++) {
      target[i] = list.get(i);
    }
    return array;
  }

  @Override
  public T reduce(final T identity, final BinaryOperator<T> accumulator) {
    requireNonNull(accumulator);
    return run(new Terminal<T>() {
      private T state = identity;

      @Override
      @SuppressWarnings("unchecked")
      public void accept(Object t) {
        state = accumulator.apply(state, (T) t);
      }

      @Override
      T result() {
        return state;
      }
    }, false);
  }

  @Override
  public Optional<T> reduce(final BinaryOperator<T> accumulator) {
    requireNonNull(accumulator);
    return run(new Terminal<Optional<T>>() {
      private boolean empty = true;
      private T state;

      @Override
      @SuppressWarnings("unchecked")
      public void accept(Object t) {
        if (empty) {
          empty = false;
          state = (T) t;
        } else {
          state = accumulator.apply(state, (T) t);
        }
      }

      @Override
      Optional<T> result() {
        return empty ? Optional.<T>empty() : Optional.of(state);
      }
    }, false);
  }

  @Override
  public <U> U reduce(final U identity, final BiFunction<U, ? super T, U> accumulator,
      BinaryOperator<U> combiner) {
    requireNonNull(accumulator);
    requireNonNull(combiner);
    return run(new Terminal<U>() {
      private U state = identity;

      @Override
      @SuppressWarnings("unchecked")
      public void accept(Object t) {
        state = accumulator.apply(state, (T) t);
      }

      @Override
      U result() {
        return state;
      }
    }, false);
  }

  @Override
  public <R> R collect(final Supplier<R> supplier, final BiConsumer<R, ? super T> accumulator,
      BiConsumer<R, R> combiner) {
    requireNonNull(supplier);
    requireNonNull(accumulator);
    requireNonNull(combiner);
    return run(new Terminal<R>() {
      private R container;

      @Override
      void begin(long size) {
        container = supplier.get();
      }

      @Override
      @SuppressWarnings("unchecked")
      public void accept(Object t) {
        accumulator.accept(container, (T) t);
      }

      @Override
      R result() {
        return container;
      }
    }, false);
  }

  @Override
  @SuppressWarnings("unchecked")
  public <R, A> R collect(final Collector<? super T, A, R> collector) {
    requireNonNull(collector);
    final Supplier<A> supplier = collector.supplier();
    final BiConsumer<A, ? super T> accumulator = collector.accumulator();
    collector.combiner();
    A container = run(new Terminal<A>() {
      private A box;

      @Override
      void begin(long size) {
        box = supplier.get();
      }

      @Override
      public void accept(Object t) {
        accumulator.accept(box, (T) t);
      }

      @Override
      A result() {
        return box;
      }
    }, false);
    if (collector.characteristics().contains(Collector.Characteristics.IDENTITY_FINISH)) {
      return (R) container;
    }
    return collector.finisher().apply(container);
  }

  @Override
  public Optional<T> min(final Comparator<? super T> comparator) {
    requireNonNull(comparator);
    return reduce(BinaryOperator.<T>minBy(comparator));
  }

  @Override
  public Optional<T> max(final Comparator<? super T> comparator) {
    requireNonNull(comparator);
    return reduce(BinaryOperator.<T>maxBy(comparator));
  }

  @Override
  public long count() {
    // Runs the whole pipeline, as Java 8 does: a peek stage sees every element.
    return run(new Terminal<Long>() {
      private long n;

      @Override
      public void accept(Object t) {
        n++;
      }

      @Override
      Long result() {
        return n;
      }
    }, false);
  }

  /** Stops at the first element whose test equals stopOn; answers whether one was seen. */
  private boolean match(final Predicate<? super T> predicate, final boolean stopOn) {
    requireNonNull(predicate);
    return run(new Terminal<Boolean>() {
      private boolean stopped;

      @Override
      @SuppressWarnings("unchecked")
      public void accept(Object t) {
        if (!stopped && predicate.test((T) t) == stopOn) {
          stopped = true;
        }
      }

      @Override
      boolean cancellationRequested() {
        return stopped;
      }

      @Override
      Boolean result() {
        return stopped;
      }
    }, true);
  }

  @Override
  public boolean anyMatch(Predicate<? super T> predicate) {
    return match(predicate, true);
  }

  @Override
  public boolean allMatch(Predicate<? super T> predicate) {
    return !match(predicate, false);
  }

  @Override
  public boolean noneMatch(Predicate<? super T> predicate) {
    return !match(predicate, true);
  }

  @Override
  public Optional<T> findFirst() {
    return run(new Terminal<Optional<T>>() {
      private boolean found;
      private T value;

      @Override
      @SuppressWarnings("unchecked")
      public void accept(Object t) {
        if (!found) {
          found = true;
          value = (T) t;
        }
      }

      @Override
      boolean cancellationRequested() {
        return found;
      }

      @Override
      Optional<T> result() {
        return found ? Optional.of(value) : Optional.<T>empty();
      }
    }, true);
  }

  @Override
  public Optional<T> findAny() {
    return findFirst();
  }
}
