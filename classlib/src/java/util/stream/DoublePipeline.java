package java.util.stream;

import java.util.Arrays;
import java.util.Comparator;
import java.util.HashSet;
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
import java.util.function.DoubleUnaryOperator;
import java.util.function.ObjDoubleConsumer;
import java.util.function.Supplier;
import java.util.function.DoubleToIntFunction;
import java.util.function.DoubleToLongFunction;
/** The stages of a stream of double values; elements pass unboxed. */
abstract class DoublePipeline extends Stage implements DoubleStream {
  DoublePipeline(PipelineState state) {
    super(state);
  }

  DoublePipeline(Stage previous, boolean cancels) {
    super(previous, cancels);
  }

  /** The source stage. */
  static final class Head extends DoublePipeline {
    Head(PipelineState state) {
      super(state);
    }

    @Override
    Sink wrap(Sink downstream) {
      return downstream;
    }
  }

  /** A stage whose sink is made by an operation. */
  abstract static class Op extends DoublePipeline {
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

  /** DoubleStream.builder()'s builder. */
  static final class StreamBuilder implements DoubleStream.Builder {
    private double[] values = new double[8];
    private int count;
    private boolean built;

    @Override
    public void accept(double t) {
      if (built) {
        throw new IllegalStateException();
      }
      if (count == values.length) {
        values = Arrays.copyOf(values, count * 2);
      }
      values[count++] = t;
    }

    @Override
    public DoubleStream build() {
      if (built) {
        throw new IllegalStateException();
      }
      built = true;
      return StreamSupport.doubleStream(Spliterators.spliterator(values, 0, count,
          Spliterator.ORDERED | Spliterator.IMMUTABLE), false);
    }
  }

  /** Pulls double values through the stages. */
  static final class Pull extends PullSpliterator.Buffer implements Spliterator.OfDouble {
    private double[] items = new double[4];
    private int head;
    private int tail;

    @Override
    public void accept(double value) {
      if (tail == items.length) {
        items = Arrays.copyOf(items, tail * 2);
      }
      items[tail++] = value;
    }

    @Override
    boolean isEmpty() {
      return head == tail;
    }

    @Override
    void clear() {
      head = 0;
      tail = 0;
    }

    @Override
    public boolean tryAdvance(DoubleConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      if (!fill()) {
        return false;
      }
      action.accept(items[head++]);
      return true;
    }

    @Override
    public Spliterator.OfDouble trySplit() {
      return null;
    }

    @Override
    public long estimateSize() {
      return Long.MAX_VALUE;
    }

    @Override
    public int characteristics() {
      return sourceOrder();
    }

    @Override
    public Comparator<? super Double> getComparator() {
      throw new IllegalStateException();
    }
  }

  // ---- BaseStream

  @Override
  public Spliterator.OfDouble spliterator() {
    return (Spliterator.OfDouble) pull(new Pull());
  }

  @Override
  public PrimitiveIterator.OfDouble iterator() {
    return Spliterators.iterator(spliterator());
  }

  @Override
  public boolean isParallel() {
    return parallelFlag();
  }

  @Override
  public DoubleStream sequential() {
    state.parallel = false;
    return this;
  }

  @Override
  public DoubleStream parallel() {
    state.parallel = true;
    return this;
  }

  @Override
  public DoubleStream unordered() {
    return new Op(this) {
      @Override
      Sink wrap(Sink downstream) {
        return downstream;
      }
    };
  }

  @Override
  public DoubleStream onClose(Runnable closeHandler) {
    addCloseAction(closeHandler);
    return this;
  }

  @Override
  public void close() {
    closeState();
  }

  // ---- intermediate operations

  @Override
  public DoubleStream filter(final DoublePredicate predicate) {
    requireNonNull(predicate);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(double t) {
            if (predicate.test(t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  public DoubleStream map(final DoubleUnaryOperator mapper) {
    requireNonNull(mapper);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(double t) {
            down.accept(mapper.applyAsDouble(t));
          }
        };
      }
    };
  }

  @Override
  public <U> Stream<U> mapToObj(final DoubleFunction<? extends U> mapper) {
    requireNonNull(mapper);
    return new ReferencePipeline.Op<U>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(double t) {
            down.accept((Object) mapper.apply(t));
          }
        };
      }
    };
  }

  @Override
  public Stream<Double> boxed() {
    return mapToObj(new DoubleFunction<Double>() {
      @Override
      public Double apply(double value) {
        return value;
      }
    });
  }

  @Override
  public IntStream mapToInt(final DoubleToIntFunction mapper) {
    requireNonNull(mapper);
    return new IntPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(double t) {
            down.accept(mapper.applyAsInt(t));
          }
        };
      }
    };
  }

  @Override
  public LongStream mapToLong(final DoubleToLongFunction mapper) {
    requireNonNull(mapper);
    return new LongPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(double t) {
            down.accept(mapper.applyAsLong(t));
          }
        };
      }
    };
  }

  @Override
  public DoubleStream flatMap(final DoubleFunction<? extends DoubleStream> mapper) {
    requireNonNull(mapper);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(double t) {
            DoubleStream inner = mapper.apply(t);
            if (inner == null) {
              return;
            }
            try {
              Spliterator.OfDouble s = inner.sequential().spliterator();
              while (!down.cancellationRequested() && s.tryAdvance((DoubleConsumer) down)) {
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
  public DoubleStream distinct() {
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private HashSet<Double> seen;

          @Override
          void begin(long size) {
            seen = new HashSet<Double>();
            down.begin(-1);
          }

          @Override
          void end() {
            seen = null;
            down.end();
          }

          @Override
          public void accept(double t) {
            if (seen.add(t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  public DoubleStream sorted() {
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private double[] items;
          private int count;

          @Override
          void begin(long size) {
            if (size >= Integer.MAX_VALUE - 8) {
              throw new IllegalArgumentException("Stream size exceeds max array size");
            }
            items = new double[size > 0 ? (int) size : 16];
          }

          @Override
          public void accept(double t) {
            if (count == items.length) {
              items = Arrays.copyOf(items, count * 2);
            }
            items[count++] = t;
          }

          @Override
          boolean cancellationRequested() {
            return false;
          }

          @Override
          void end() {
            Arrays.sort(items, 0, count);
            down.begin(count);
            for (int i = 0; i < count && !down.cancellationRequested(); i++) {
              down.accept(items[i]);
            }
            items = null;
            down.end();
          }
        };
      }
    };
  }

  @Override
  public DoubleStream peek(final DoubleConsumer action) {
    requireNonNull(action);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(double t) {
            action.accept(t);
            down.accept(t);
          }
        };
      }
    };
  }

  @Override
  public DoubleStream limit(final long maxSize) {
    if (maxSize < 0) {
      throw new IllegalArgumentException(Long.toString(maxSize));
    }
    return new Op(this, true) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private long left = maxSize;

          @Override
          public void accept(double t) {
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
  public DoubleStream skip(final long n) {
    if (n < 0) {
      throw new IllegalArgumentException(Long.toString(n));
    }
    if (n == 0) {
      return this;
    }
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private long toSkip = n;

          @Override
          public void accept(double t) {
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

  @Override
  public void forEach(final DoubleConsumer action) {
    requireNonNull(action);
    evaluate(new Sink() {
      @Override
      public void accept(double t) {
        action.accept(t);
      }
    }, false);
  }

  @Override
  public void forEachOrdered(DoubleConsumer action) {
    forEach(action);
  }

  @Override
  public double[] toArray() {
    final double[][] box = {new double[16]};
    final int[] count = {0};
    evaluate(new Sink() {
      @Override
      public void accept(double t) {
        if (count[0] == box[0].length) {
          box[0] = Arrays.copyOf(box[0], count[0] * 2);
        }
        box[0][count[0]++] = t;
      }
    }, false);
    return Arrays.copyOf(box[0], count[0]);
  }

  @Override
  public double reduce(double identity, final DoubleBinaryOperator op) {
    requireNonNull(op);
    final double[] state = {identity};
    evaluate(new Sink() {
      @Override
      public void accept(double t) {
        state[0] = op.applyAsDouble(state[0], t);
      }
    }, false);
    return state[0];
  }

  @Override
  public OptionalDouble reduce(final DoubleBinaryOperator op) {
    requireNonNull(op);
    final double[] state = new double[1];
    final boolean[] seen = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept(double t) {
        if (seen[0]) {
          state[0] = op.applyAsDouble(state[0], t);
        } else {
          seen[0] = true;
          state[0] = t;
        }
      }
    }, false);
    return seen[0] ? OptionalDouble.of(state[0]) : OptionalDouble.empty();
  }

  @Override
  public <R> R collect(final Supplier<R> supplier, final ObjDoubleConsumer<R> accumulator,
      BiConsumer<R, R> combiner) {
    requireNonNull(supplier);
    requireNonNull(accumulator);
    requireNonNull(combiner);
    final Object[] box = new Object[1];
    evaluate(new Sink() {
      @Override
      void begin(long size) {
        box[0] = supplier.get();
      }

      @Override
      @SuppressWarnings("unchecked")
      public void accept(double t) {
        accumulator.accept((R) box[0], t);
      }
    }, false);
    @SuppressWarnings("unchecked")
    R result = (R) box[0];
    return result;
  }

  @Override
  public double sum() {
    return (double) summaryStatistics().getSum();
  }

  @Override
  public OptionalDouble min() {
    return reduce(new DoubleBinaryOperator() {
      @Override
      public double applyAsDouble(double a, double b) {
        return Math.min(a, b);
      }
    });
  }

  @Override
  public OptionalDouble max() {
    return reduce(new DoubleBinaryOperator() {
      @Override
      public double applyAsDouble(double a, double b) {
        return Math.max(a, b);
      }
    });
  }

  @Override
  public long count() {
    // Runs the whole pipeline, as Java 8 does: a peek stage sees every element.
    final long[] n = new long[1];
    evaluate(new Sink() {
      @Override
      public void accept(double t) {
        n[0]++;
      }
    }, false);
    return n[0];
  }

  @Override
  public OptionalDouble average() {
    DoubleSummaryStatistics s = summaryStatistics();
    return s.getCount() == 0 ? OptionalDouble.empty() : OptionalDouble.of(s.getAverage());
  }

  @Override
  public DoubleSummaryStatistics summaryStatistics() {
    final DoubleSummaryStatistics s = new DoubleSummaryStatistics();
    evaluate(new Sink() {
      @Override
      public void accept(double t) {
        s.accept(t);
      }
    }, false);
    return s;
  }

  /** Stops at the first value whose test equals stopOn; answers whether one was seen. */
  private boolean match(final DoublePredicate predicate, final boolean stopOn) {
    requireNonNull(predicate);
    final boolean[] stopped = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept(double t) {
        if (!stopped[0] && predicate.test(t) == stopOn) {
          stopped[0] = true;
        }
      }

      @Override
      boolean cancellationRequested() {
        return stopped[0];
      }
    }, true);
    return stopped[0];
  }

  @Override
  public boolean anyMatch(DoublePredicate predicate) {
    return match(predicate, true);
  }

  @Override
  public boolean allMatch(DoublePredicate predicate) {
    return !match(predicate, false);
  }

  @Override
  public boolean noneMatch(DoublePredicate predicate) {
    return !match(predicate, true);
  }

  @Override
  public OptionalDouble findFirst() {
    final double[] value = new double[1];
    final boolean[] found = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept(double t) {
        if (!found[0]) {
          found[0] = true;
          value[0] = t;
        }
      }

      @Override
      boolean cancellationRequested() {
        return found[0];
      }
    }, true);
    return found[0] ? OptionalDouble.of(value[0]) : OptionalDouble.empty();
  }

  @Override
  public OptionalDouble findAny() {
    return findFirst();
  }
}
