package java.util.stream;

import java.util.Arrays;
import java.util.Comparator;
import java.util.HashSet;
import java.util.$PSummaryStatistics;
import java.util.OptionalDouble;
import java.util.Optional$P;
import java.util.PrimitiveIterator;
import java.util.Spliterator;
import java.util.Spliterators;
import java.util.function.BiConsumer;
import java.util.function.$PBinaryOperator;
import java.util.function.$PConsumer;
import java.util.function.$PFunction;
import java.util.function.$PPredicate;
import java.util.function.$PUnaryOperator;
import java.util.function.Obj$PConsumer;
import java.util.function.Supplier;
$IMPORTS
/** The stages of a stream of $p values; elements pass unboxed. */
abstract class $PPipeline extends Stage implements $PStream {
  $PPipeline(PipelineState state) {
    super(state);
  }

  $PPipeline(Stage previous, boolean cancels) {
    super(previous, cancels);
  }

  /** The source stage. */
  static final class Head extends $PPipeline {
    Head(PipelineState state) {
      super(state);
    }

    @Override
    Sink wrap(Sink downstream) {
      return downstream;
    }
  }

  /** A stage whose sink is made by an operation. */
  abstract static class Op extends $PPipeline {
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

  /** $PStream.builder()'s builder. */
  static final class StreamBuilder implements $PStream.Builder {
    private $p[] values = new $p[8];
    private int count;
    private boolean built;

    @Override
    public void accept($p t) {
      if (built) {
        throw new IllegalStateException();
      }
      if (count == values.length) {
        values = Arrays.copyOf(values, count * 2);
      }
      values[count++] = t;
    }

    @Override
    public $PStream build() {
      if (built) {
        throw new IllegalStateException();
      }
      built = true;
      return StreamSupport.$sStream(Spliterators.spliterator(values, 0, count,
          Spliterator.ORDERED | Spliterator.IMMUTABLE), false);
    }
  }

  /** Pulls $p values through the stages. */
  static final class Pull extends PullSpliterator.Buffer implements Spliterator.Of$P {
    private $p[] items = new $p[4];
    private int head;
    private int tail;

    @Override
    public void accept($p value) {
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
    public boolean tryAdvance($PConsumer action) {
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
    public Spliterator.Of$P trySplit() {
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
    public Comparator<? super $B> getComparator() {
      throw new IllegalStateException();
    }
  }

  // ---- BaseStream

  @Override
  public Spliterator.Of$P spliterator() {
    return (Spliterator.Of$P) pull(new Pull());
  }

  @Override
  public PrimitiveIterator.Of$P iterator() {
    return Spliterators.iterator(spliterator());
  }

  @Override
  public boolean isParallel() {
    return parallelFlag();
  }

  @Override
  public $PStream sequential() {
    state.parallel = false;
    return this;
  }

  @Override
  public $PStream parallel() {
    state.parallel = true;
    return this;
  }

  @Override
  public $PStream unordered() {
    return new Op(this) {
      @Override
      Sink wrap(Sink downstream) {
        return downstream;
      }
    };
  }

  @Override
  public $PStream onClose(Runnable closeHandler) {
    addCloseAction(closeHandler);
    return this;
  }

  @Override
  public void close() {
    closeState();
  }

  // ---- intermediate operations

  @Override
  public $PStream filter(final $PPredicate predicate) {
    requireNonNull(predicate);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept($p t) {
            if (predicate.test(t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  public $PStream map(final $PUnaryOperator mapper) {
    requireNonNull(mapper);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept($p t) {
            down.accept(mapper.applyAs$P(t));
          }
        };
      }
    };
  }

  @Override
  public <U> Stream<U> mapToObj(final $PFunction<? extends U> mapper) {
    requireNonNull(mapper);
    return new ReferencePipeline.Op<U>(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept($p t) {
            down.accept((Object) mapper.apply(t));
          }
        };
      }
    };
  }

  @Override
  public Stream<$B> boxed() {
    return mapToObj(new $PFunction<$B>() {
      @Override
      public $B apply($p value) {
        return value;
      }
    });
  }
$CONV_IMPLS
  @Override
  public $PStream flatMap(final $PFunction<? extends $PStream> mapper) {
    requireNonNull(mapper);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept($p t) {
            $PStream inner = mapper.apply(t);
            if (inner == null) {
              return;
            }
            try {
              Spliterator.Of$P s = inner.sequential().spliterator();
              while (!down.cancellationRequested() && s.tryAdvance(($PConsumer) down)) {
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
  public $PStream distinct() {
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private HashSet<$B> seen;

          @Override
          void begin(long size) {
            seen = new HashSet<$B>();
            down.begin(-1);
          }

          @Override
          void end() {
            seen = null;
            down.end();
          }

          @Override
          public void accept($p t) {
            if (seen.add(t)) {
              down.accept(t);
            }
          }
        };
      }
    };
  }

  @Override
  public $PStream sorted() {
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private $p[] items;
          private int count;

          @Override
          void begin(long size) {
            if (size >= Integer.MAX_VALUE - 8) {
              throw new IllegalArgumentException("Stream size exceeds max array size");
            }
            items = new $p[size > 0 ? (int) size : 16];
          }

          @Override
          public void accept($p t) {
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
  public $PStream peek(final $PConsumer action) {
    requireNonNull(action);
    return new Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept($p t) {
            action.accept(t);
            down.accept(t);
          }
        };
      }
    };
  }

  @Override
  public $PStream limit(final long maxSize) {
    if (maxSize < 0) {
      throw new IllegalArgumentException(Long.toString(maxSize));
    }
    return new Op(this, true) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          private long left = maxSize;

          @Override
          public void accept($p t) {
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
  public $PStream skip(final long n) {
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
          public void accept($p t) {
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
  public void forEach(final $PConsumer action) {
    requireNonNull(action);
    evaluate(new Sink() {
      @Override
      public void accept($p t) {
        action.accept(t);
      }
    }, false);
  }

  @Override
  public void forEachOrdered($PConsumer action) {
    forEach(action);
  }

  @Override
  public $p[] toArray() {
    final $p[][] box = {new $p[16]};
    final int[] count = {0};
    evaluate(new Sink() {
      @Override
      public void accept($p t) {
        if (count[0] == box[0].length) {
          box[0] = Arrays.copyOf(box[0], count[0] * 2);
        }
        box[0][count[0]++] = t;
      }
    }, false);
    return Arrays.copyOf(box[0], count[0]);
  }

  @Override
  public $p reduce($p identity, final $PBinaryOperator op) {
    requireNonNull(op);
    final $p[] state = {identity};
    evaluate(new Sink() {
      @Override
      public void accept($p t) {
        state[0] = op.applyAs$P(state[0], t);
      }
    }, false);
    return state[0];
  }

  @Override
  public Optional$P reduce(final $PBinaryOperator op) {
    requireNonNull(op);
    final $p[] state = new $p[1];
    final boolean[] seen = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept($p t) {
        if (seen[0]) {
          state[0] = op.applyAs$P(state[0], t);
        } else {
          seen[0] = true;
          state[0] = t;
        }
      }
    }, false);
    return seen[0] ? Optional$P.of(state[0]) : Optional$P.empty();
  }

  @Override
  public <R> R collect(final Supplier<R> supplier, final Obj$PConsumer<R> accumulator,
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
      public void accept($p t) {
        accumulator.accept((R) box[0], t);
      }
    }, false);
    @SuppressWarnings("unchecked")
    R result = (R) box[0];
    return result;
  }

  @Override
  public $p sum() {
    return ($p) summaryStatistics().getSum();
  }

  @Override
  public Optional$P min() {
    return reduce(new $PBinaryOperator() {
      @Override
      public $p applyAs$P($p a, $p b) {
        return Math.min(a, b);
      }
    });
  }

  @Override
  public Optional$P max() {
    return reduce(new $PBinaryOperator() {
      @Override
      public $p applyAs$P($p a, $p b) {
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
      public void accept($p t) {
        n[0]++;
      }
    }, false);
    return n[0];
  }

  @Override
  public OptionalDouble average() {
    $PSummaryStatistics s = summaryStatistics();
    return s.getCount() == 0 ? OptionalDouble.empty() : OptionalDouble.of(s.getAverage());
  }

  @Override
  public $PSummaryStatistics summaryStatistics() {
    final $PSummaryStatistics s = new $PSummaryStatistics();
    evaluate(new Sink() {
      @Override
      public void accept($p t) {
        s.accept(t);
      }
    }, false);
    return s;
  }

  /** Stops at the first value whose test equals stopOn; answers whether one was seen. */
  private boolean match(final $PPredicate predicate, final boolean stopOn) {
    requireNonNull(predicate);
    final boolean[] stopped = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept($p t) {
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
  public boolean anyMatch($PPredicate predicate) {
    return match(predicate, true);
  }

  @Override
  public boolean allMatch($PPredicate predicate) {
    return !match(predicate, false);
  }

  @Override
  public boolean noneMatch($PPredicate predicate) {
    return !match(predicate, true);
  }

  @Override
  public Optional$P findFirst() {
    final $p[] value = new $p[1];
    final boolean[] found = new boolean[1];
    evaluate(new Sink() {
      @Override
      public void accept($p t) {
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
    return found[0] ? Optional$P.of(value[0]) : Optional$P.empty();
  }

  @Override
  public Optional$P findAny() {
    return findFirst();
  }
}
