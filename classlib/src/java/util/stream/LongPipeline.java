package java.util.stream;

import java.util.Arrays;
import java.util.Comparator;
import java.util.HashSet;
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
import java.util.function.LongUnaryOperator;
import java.util.function.ObjLongConsumer;
import java.util.function.Supplier;
import java.util.function.LongToIntFunction;
import java.util.function.LongToDoubleFunction;
/** The stages of a stream of long values; elements pass unboxed. */
abstract class LongPipeline extends Stage implements LongStream {
  LongPipeline(PipelineState state) {
    super(state);
  }

  LongPipeline(Stage previous, boolean cancels) {
    super(previous, cancels);
  }

  /** The source stage. */
  static final class Head extends LongPipeline {
    Head(PipelineState state) {
      super(state);
    }

    @Override
    Sink wrap(Sink downstream) {
      return downstream;
    }
  }

  /** A stage whose sink is made by an operation. */
  abstract static class Op extends LongPipeline {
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

  /** LongStream.builder()'s builder. */
  static final class StreamBuilder implements LongStream.Builder {
    private long[] values = new long[8];
    private int count;
    private boolean built;

    @Override
    public void accept(long t) {
      if (built) {
        throw new IllegalStateException();
      }
      if (count == values.length) {
        values = Arrays.copyOf(values, count * 2);
      }
      values[count++] = t;
    }

    @Override
    public LongStream build() {
      if (built) {
        throw new IllegalStateException();
      }
      built = true;
      return StreamSupport.longStream(Spliterators.spliterator(values, 0, count,
          Spliterator.ORDERED | Spliterator.IMMUTABLE), false);
    }
  }

  /** Pulls long values through the stages. */
  static final class Pull extends PullSpliterator.Buffer implements Spliterator.OfLong {
    private long[] items = new long[4];
    private int head;
    private int tail;

    @Override
    public void accept(long value) {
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
    public boolean tryAdvance(LongConsumer action) {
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
    public Spliterator.OfLong trySplit() {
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
    public Comparator<? super Long> getComparator() {
      throw new IllegalStateException();
    }
  }

  // ---- BaseStream

  @Override
  public Spliterator.OfLong spliterator() {
    return (Spliterator.OfLong) pull(new Pull());
  }

  @Override
  public PrimitiveIterator.OfLong iterator() {
    return Spliterators.iterator(spliterator());
  }

  @Override
  public boolean isParallel() {
    return parallelFlag();
  }

  @Override
  public LongStream sequential() {
    state.parallel = false;
    return this;
  }

  @Override
  public LongStream parallel() {
    state.parallel = true;
    return this;
  }

  @Override
  public LongStream unordered() {
    return new Op(this) {
      @Override
      Sink wrap(Sink downstream) {
        return downstream;
      }
    };
  }

  @Override
  public LongStream onClose(Runnable closeHandler) {
    addCloseAction(closeHandler);
    return this;
  }

  @Override
  public void close() {
    closeState();
  }

  // ---- intermediate operations

  @Override
  public LongStream filter(final LongPredicate predicate) {
    requireNonNull(predicate);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(long t) {
            if (predicate.test(t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  public LongStream map(final LongUnaryOperator mapper) {
    requireNonNull(mapper);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(long t) {
            down.accept(mapper.applyAsLong(t));
          }
        };
      }
    };
  }

  @Override
  public <U> Stream<U> mapToObj(final LongFunction<? extends U> mapper) {
    requireNonNull(mapper);
    return new ReferencePipeline.Op<U>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(long t) {
            down.accept((Object) mapper.apply(t));
          }
        };
      }
    };
  }

  @Override
  public Stream<Long> boxed() {
    return mapToObj(new LongFunction<Long>() {
      @Override
      public Long apply(long value) {
        return value;
      }
    });
  }

  @Override
  public IntStream mapToInt(final LongToIntFunction mapper) {
    requireNonNull(mapper);
    return new IntPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(long t) {
            down.accept(mapper.applyAsInt(t));
          }
        };
      }
    };
  }

  @Override
  public DoubleStream mapToDouble(final LongToDoubleFunction mapper) {
    requireNonNull(mapper);
    return new DoublePipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(long t) {
            down.accept(mapper.applyAsDouble(t));
          }
        };
      }
    };
  }

  @Override
  public DoubleStream asDoubleStream() {
    return new DoublePipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(long t) {
            down.accept((double) t);
          }
        };
      }
    };
  }

  @Override
  public LongStream flatMap(final LongFunction<? extends LongStream> mapper) {
    requireNonNull(mapper);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(long t) {
            LongStream inner = mapper.apply(t);
            if (inner == null) {
              return;
            }
            try {
              Spliterator.OfLong s = inner.sequential().spliterator();
              while (!down.cancellationRequested() && s.tryAdvance((LongConsumer) down)) {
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
  public LongStream distinct() {
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private HashSet<Long> seen;

          @Override
          void begin(long size) {
            seen = new HashSet<Long>();
            down.begin(-1);
          }

          @Override
          void end() {
            seen = null;
            down.end();
          }

          @Override
          public void accept(long t) {
            if (seen.add(t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  public LongStream sorted() {
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private long[] items;
          private int count;

          @Override
          void begin(long size) {
            if (size >= Integer.MAX_VALUE - 8) {
              throw new IllegalArgumentException("Stream size exceeds max array size");
            }
            items = new long[size > 0 ? (int) size : 16];
          }

          @Override
          public void accept(long t) {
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
  public LongStream peek(final LongConsumer action) {
    requireNonNull(action);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(long t) {
            action.accept(t);
            down.accept(t);
          }
        };
      }
    };
  }

  @Override
  public LongStream limit(final long maxSize) {
    if (maxSize < 0) {
      throw new IllegalArgumentException(Long.toString(maxSize));
    }
    return new Op(this, true) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private long left = maxSize;

          @Override
          public void accept(long t) {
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
  public LongStream skip(final long n) {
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
          public void accept(long t) {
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
  public void forEach(final LongConsumer action) {
    requireNonNull(action);
    evaluate(new Sink() {
      @Override
      public void accept(long t) {
        action.accept(t);
      }
    }, false);
  }

  @Override
  public void forEachOrdered(LongConsumer action) {
    forEach(action);
  }

  @Override
  public long[] toArray() {
    final long[][] box = {new long[16]};
    final int[] count = {0};
    evaluate(new Sink() {
      @Override
      public void accept(long t) {
        if (count[0] == box[0].length) {
          box[0] = Arrays.copyOf(box[0], count[0] * 2);
        }
        box[0][count[0]++] = t;
      }
    }, false);
    return Arrays.copyOf(box[0], count[0]);
  }

  @Override
  public long reduce(long identity, final LongBinaryOperator op) {
    requireNonNull(op);
    final long[] state = {identity};
    evaluate(new Sink() {
      @Override
      public void accept(long t) {
        state[0] = op.applyAsLong(state[0], t);
      }
    }, false);
    return state[0];
  }

  @Override
  public OptionalLong reduce(final LongBinaryOperator op) {
    requireNonNull(op);
    final long[] state = new long[1];
    final boolean[] seen = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept(long t) {
        if (seen[0]) {
          state[0] = op.applyAsLong(state[0], t);
        } else {
          seen[0] = true;
          state[0] = t;
        }
      }
    }, false);
    return seen[0] ? OptionalLong.of(state[0]) : OptionalLong.empty();
  }

  @Override
  public <R> R collect(final Supplier<R> supplier, final ObjLongConsumer<R> accumulator,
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
      public void accept(long t) {
        accumulator.accept((R) box[0], t);
      }
    }, false);
    @SuppressWarnings("unchecked")
    R result = (R) box[0];
    return result;
  }

  @Override
  public long sum() {
    return (long) summaryStatistics().getSum();
  }

  @Override
  public OptionalLong min() {
    return reduce(new LongBinaryOperator() {
      @Override
      public long applyAsLong(long a, long b) {
        return Math.min(a, b);
      }
    });
  }

  @Override
  public OptionalLong max() {
    return reduce(new LongBinaryOperator() {
      @Override
      public long applyAsLong(long a, long b) {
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
      public void accept(long t) {
        n[0]++;
      }
    }, false);
    return n[0];
  }

  @Override
  public OptionalDouble average() {
    LongSummaryStatistics s = summaryStatistics();
    return s.getCount() == 0 ? OptionalDouble.empty() : OptionalDouble.of(s.getAverage());
  }

  @Override
  public LongSummaryStatistics summaryStatistics() {
    final LongSummaryStatistics s = new LongSummaryStatistics();
    evaluate(new Sink() {
      @Override
      public void accept(long t) {
        s.accept(t);
      }
    }, false);
    return s;
  }

  /** Stops at the first value whose test equals stopOn; answers whether one was seen. */
  private boolean match(final LongPredicate predicate, final boolean stopOn) {
    requireNonNull(predicate);
    final boolean[] stopped = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept(long t) {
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
  public boolean anyMatch(LongPredicate predicate) {
    return match(predicate, true);
  }

  @Override
  public boolean allMatch(LongPredicate predicate) {
    return !match(predicate, false);
  }

  @Override
  public boolean noneMatch(LongPredicate predicate) {
    return !match(predicate, true);
  }

  @Override
  public OptionalLong findFirst() {
    final long[] value = new long[1];
    final boolean[] found = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept(long t) {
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
    return found[0] ? OptionalLong.of(value[0]) : OptionalLong.empty();
  }

  @Override
  public OptionalLong findAny() {
    return findFirst();
  }
}
