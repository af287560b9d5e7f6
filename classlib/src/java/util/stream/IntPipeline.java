package java.util.stream;

import java.util.Arrays;
import java.util.Comparator;
import java.util.HashSet;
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
import java.util.function.IntUnaryOperator;
import java.util.function.ObjIntConsumer;
import java.util.function.Supplier;
import java.util.function.IntToLongFunction;
import java.util.function.IntToDoubleFunction;
/** The stages of a stream of int values; elements pass unboxed. */
abstract class IntPipeline extends Stage implements IntStream {
  IntPipeline(PipelineState state) {
    super(state);
  }

  IntPipeline(Stage previous, boolean cancels) {
    super(previous, cancels);
  }

  /** The source stage. */
  static final class Head extends IntPipeline {
    Head(PipelineState state) {
      super(state);
    }

    @Override
    Sink wrap(Sink downstream) {
      return downstream;
    }
  }

  /** A stage whose sink is made by an operation. */
  abstract static class Op extends IntPipeline {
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

  /** IntStream.builder()'s builder. */
  static final class StreamBuilder implements IntStream.Builder {
    private int[] values = new int[8];
    private int count;
    private boolean built;

    @Override
    public void accept(int t) {
      if (built) {
        throw new IllegalStateException();
      }
      if (count == values.length) {
        values = Arrays.copyOf(values, count * 2);
      }
      values[count++] = t;
    }

    @Override
    public IntStream build() {
      if (built) {
        throw new IllegalStateException();
      }
      built = true;
      return StreamSupport.intStream(Spliterators.spliterator(values, 0, count,
          Spliterator.ORDERED | Spliterator.IMMUTABLE), false);
    }
  }

  /** Pulls int values through the stages. */
  static final class Pull extends PullSpliterator.Buffer implements Spliterator.OfInt {
    private int[] items = new int[4];
    private int head;
    private int tail;

    @Override
    public void accept(int value) {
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
    public boolean tryAdvance(IntConsumer action) {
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
    public Spliterator.OfInt trySplit() {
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
    public Comparator<? super Integer> getComparator() {
      throw new IllegalStateException();
    }
  }

  // ---- BaseStream

  @Override
  public Spliterator.OfInt spliterator() {
    return (Spliterator.OfInt) pull(new Pull());
  }

  @Override
  public PrimitiveIterator.OfInt iterator() {
    return Spliterators.iterator(spliterator());
  }

  @Override
  public boolean isParallel() {
    return parallelFlag();
  }

  @Override
  public IntStream sequential() {
    state.parallel = false;
    return this;
  }

  @Override
  public IntStream parallel() {
    state.parallel = true;
    return this;
  }

  @Override
  public IntStream unordered() {
    return new Op(this) {
      @Override
      Sink wrap(Sink downstream) {
        return downstream;
      }
    };
  }

  @Override
  public IntStream onClose(Runnable closeHandler) {
    addCloseAction(closeHandler);
    return this;
  }

  @Override
  public void close() {
    closeState();
  }

  // ---- intermediate operations

  @Override
  public IntStream filter(final IntPredicate predicate) {
    requireNonNull(predicate);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(int t) {
            if (predicate.test(t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  public IntStream map(final IntUnaryOperator mapper) {
    requireNonNull(mapper);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(int t) {
            down.accept(mapper.applyAsInt(t));
          }
        };
      }
    };
  }

  @Override
  public <U> Stream<U> mapToObj(final IntFunction<? extends U> mapper) {
    requireNonNull(mapper);
    return new ReferencePipeline.Op<U>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(int t) {
            down.accept((Object) mapper.apply(t));
          }
        };
      }
    };
  }

  @Override
  public Stream<Integer> boxed() {
    return mapToObj(new IntFunction<Integer>() {
      @Override
      public Integer apply(int value) {
        return value;
      }
    });
  }

  @Override
  public LongStream mapToLong(final IntToLongFunction mapper) {
    requireNonNull(mapper);
    return new LongPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(int t) {
            down.accept(mapper.applyAsLong(t));
          }
        };
      }
    };
  }

  @Override
  public DoubleStream mapToDouble(final IntToDoubleFunction mapper) {
    requireNonNull(mapper);
    return new DoublePipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(int t) {
            down.accept(mapper.applyAsDouble(t));
          }
        };
      }
    };
  }

  @Override
  public LongStream asLongStream() {
    return new LongPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(int t) {
            down.accept((long) t);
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
          public void accept(int t) {
            down.accept((double) t);
          }
        };
      }
    };
  }

  @Override
  public IntStream flatMap(final IntFunction<? extends IntStream> mapper) {
    requireNonNull(mapper);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(int t) {
            IntStream inner = mapper.apply(t);
            if (inner == null) {
              return;
            }
            try {
              Spliterator.OfInt s = inner.sequential().spliterator();
              while (!down.cancellationRequested() && s.tryAdvance((IntConsumer) down)) {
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
  public IntStream distinct() {
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private HashSet<Integer> seen;

          @Override
          void begin(long size) {
            seen = new HashSet<Integer>();
            down.begin(-1);
          }

          @Override
          void end() {
            seen = null;
            down.end();
          }

          @Override
          public void accept(int t) {
            if (seen.add(t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  public IntStream sorted() {
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private int[] items;
          private int count;

          @Override
          void begin(long size) {
            if (size >= Integer.MAX_VALUE - 8) {
              throw new IllegalArgumentException("Stream size exceeds max array size");
            }
            items = new int[size > 0 ? (int) size : 16];
          }

          @Override
          public void accept(int t) {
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
  public IntStream peek(final IntConsumer action) {
    requireNonNull(action);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept(int t) {
            action.accept(t);
            down.accept(t);
          }
        };
      }
    };
  }

  @Override
  public IntStream limit(final long maxSize) {
    if (maxSize < 0) {
      throw new IllegalArgumentException(Long.toString(maxSize));
    }
    return new Op(this, true) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private long left = maxSize;

          @Override
          public void accept(int t) {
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
  public IntStream skip(final long n) {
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
          public void accept(int t) {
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
  public void forEach(final IntConsumer action) {
    requireNonNull(action);
    evaluate(new Sink() {
      @Override
      public void accept(int t) {
        action.accept(t);
      }
    }, false);
  }

  @Override
  public void forEachOrdered(IntConsumer action) {
    forEach(action);
  }

  @Override
  public int[] toArray() {
    final int[][] box = {new int[16]};
    final int[] count = {0};
    evaluate(new Sink() {
      @Override
      public void accept(int t) {
        if (count[0] == box[0].length) {
          box[0] = Arrays.copyOf(box[0], count[0] * 2);
        }
        box[0][count[0]++] = t;
      }
    }, false);
    return Arrays.copyOf(box[0], count[0]);
  }

  @Override
  public int reduce(int identity, final IntBinaryOperator op) {
    requireNonNull(op);
    final int[] state = {identity};
    evaluate(new Sink() {
      @Override
      public void accept(int t) {
        state[0] = op.applyAsInt(state[0], t);
      }
    }, false);
    return state[0];
  }

  @Override
  public OptionalInt reduce(final IntBinaryOperator op) {
    requireNonNull(op);
    final int[] state = new int[1];
    final boolean[] seen = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept(int t) {
        if (seen[0]) {
          state[0] = op.applyAsInt(state[0], t);
        } else {
          seen[0] = true;
          state[0] = t;
        }
      }
    }, false);
    return seen[0] ? OptionalInt.of(state[0]) : OptionalInt.empty();
  }

  @Override
  public <R> R collect(final Supplier<R> supplier, final ObjIntConsumer<R> accumulator,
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
      public void accept(int t) {
        accumulator.accept((R) box[0], t);
      }
    }, false);
    @SuppressWarnings("unchecked")
    R result = (R) box[0];
    return result;
  }

  @Override
  public int sum() {
    return (int) summaryStatistics().getSum();
  }

  @Override
  public OptionalInt min() {
    return reduce(new IntBinaryOperator() {
      @Override
      public int applyAsInt(int a, int b) {
        return Math.min(a, b);
      }
    });
  }

  @Override
  public OptionalInt max() {
    return reduce(new IntBinaryOperator() {
      @Override
      public int applyAsInt(int a, int b) {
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
      public void accept(int t) {
        n[0]++;
      }
    }, false);
    return n[0];
  }

  @Override
  public OptionalDouble average() {
    IntSummaryStatistics s = summaryStatistics();
    return s.getCount() == 0 ? OptionalDouble.empty() : OptionalDouble.of(s.getAverage());
  }

  @Override
  public IntSummaryStatistics summaryStatistics() {
    final IntSummaryStatistics s = new IntSummaryStatistics();
    evaluate(new Sink() {
      @Override
      public void accept(int t) {
        s.accept(t);
      }
    }, false);
    return s;
  }

  /** Stops at the first value whose test equals stopOn; answers whether one was seen. */
  private boolean match(final IntPredicate predicate, final boolean stopOn) {
    requireNonNull(predicate);
    final boolean[] stopped = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept(int t) {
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
  public boolean anyMatch(IntPredicate predicate) {
    return match(predicate, true);
  }

  @Override
  public boolean allMatch(IntPredicate predicate) {
    return !match(predicate, false);
  }

  @Override
  public boolean noneMatch(IntPredicate predicate) {
    return !match(predicate, true);
  }

  @Override
  public OptionalInt findFirst() {
    final int[] value = new int[1];
    final boolean[] found = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept(int t) {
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
    return found[0] ? OptionalInt.of(value[0]) : OptionalInt.empty();
  }

  @Override
  public OptionalInt findAny() {
    return findFirst();
  }
}
