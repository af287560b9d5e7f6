package java.util.stream;

import java.util.Comparator;
import java.util.Spliterator;
import java.util.function.Consumer;
import java.util.function.Supplier;

/** Makes streams over spliterators. */
public final class StreamSupport {
  private StreamSupport() {
  }

  public static <T> Stream<T> stream(Spliterator<T> spliterator, boolean parallel) {
    return new ReferencePipeline.Head<T>(new PipelineState(spliterator, parallel));
  }

  public static <T> Stream<T> stream(Supplier<? extends Spliterator<T>> supplier,
      int characteristics, boolean parallel) {
    if (supplier == null) {
      throw new NullPointerException();
    }
    return stream(new Deferred<T>(supplier, characteristics), parallel);
  }

  public static IntStream intStream(Spliterator.OfInt spliterator, boolean parallel) {
    return new IntPipeline.Head(new PipelineState(spliterator, parallel));
  }

  public static IntStream intStream(final Supplier<? extends Spliterator.OfInt> supplier,
      final int characteristics, boolean parallel) {
    if (supplier == null) {
      throw new NullPointerException();
    }
    Spliterator.OfInt deferred = new Spliterator.OfInt() {
      private Spliterator.OfInt target;

      private Spliterator.OfInt get() {
        if (target == null) {
          target = supplier.get();
        }
        return target;
      }

      @Override
      public boolean tryAdvance(java.util.function.IntConsumer action) {
        return get().tryAdvance(action);
      }

      @Override
      public void forEachRemaining(java.util.function.IntConsumer action) {
        get().forEachRemaining(action);
      }

      @Override
      public Spliterator.OfInt trySplit() {
        return get().trySplit();
      }

      @Override
      public long estimateSize() {
        return get().estimateSize();
      }

      @Override
      public int characteristics() {
        return target == null ? characteristics : target.characteristics();
      }
    };
    return intStream(deferred, parallel);
  }

  public static LongStream longStream(Spliterator.OfLong spliterator, boolean parallel) {
    return new LongPipeline.Head(new PipelineState(spliterator, parallel));
  }

  public static LongStream longStream(final Supplier<? extends Spliterator.OfLong> supplier,
      final int characteristics, boolean parallel) {
    if (supplier == null) {
      throw new NullPointerException();
    }
    Spliterator.OfLong deferred = new Spliterator.OfLong() {
      private Spliterator.OfLong target;

      private Spliterator.OfLong get() {
        if (target == null) {
          target = supplier.get();
        }
        return target;
      }

      @Override
      public boolean tryAdvance(java.util.function.LongConsumer action) {
        return get().tryAdvance(action);
      }

      @Override
      public void forEachRemaining(java.util.function.LongConsumer action) {
        get().forEachRemaining(action);
      }

      @Override
      public Spliterator.OfLong trySplit() {
        return get().trySplit();
      }

      @Override
      public long estimateSize() {
        return get().estimateSize();
      }

      @Override
      public int characteristics() {
        return target == null ? characteristics : target.characteristics();
      }
    };
    return longStream(deferred, parallel);
  }

  public static DoubleStream doubleStream(Spliterator.OfDouble spliterator, boolean parallel) {
    return new DoublePipeline.Head(new PipelineState(spliterator, parallel));
  }

  public static DoubleStream doubleStream(final Supplier<? extends Spliterator.OfDouble> supplier,
      final int characteristics, boolean parallel) {
    if (supplier == null) {
      throw new NullPointerException();
    }
    Spliterator.OfDouble deferred = new Spliterator.OfDouble() {
      private Spliterator.OfDouble target;

      private Spliterator.OfDouble get() {
        if (target == null) {
          target = supplier.get();
        }
        return target;
      }

      @Override
      public boolean tryAdvance(java.util.function.DoubleConsumer action) {
        return get().tryAdvance(action);
      }

      @Override
      public void forEachRemaining(java.util.function.DoubleConsumer action) {
        get().forEachRemaining(action);
      }

      @Override
      public Spliterator.OfDouble trySplit() {
        return get().trySplit();
      }

      @Override
      public long estimateSize() {
        return get().estimateSize();
      }

      @Override
      public int characteristics() {
        return target == null ? characteristics : target.characteristics();
      }
    };
    return doubleStream(deferred, parallel);
  }

  /** Asks the supplier for the spliterator at the first traversal. */
  private static final class Deferred<T> implements Spliterator<T> {
    private Supplier<? extends Spliterator<T>> supplier;
    private Spliterator<T> target;
    private final int characteristics;

    Deferred(Supplier<? extends Spliterator<T>> supplier, int characteristics) {
      this.supplier = supplier;
      this.characteristics = characteristics;
    }

    private Spliterator<T> get() {
      if (target == null) {
        target = supplier.get();
        supplier = null;
      }
      return target;
    }

    @Override
    public boolean tryAdvance(Consumer<? super T> action) {
      return get().tryAdvance(action);
    }

    @Override
    public void forEachRemaining(Consumer<? super T> action) {
      get().forEachRemaining(action);
    }

    @Override
    public Spliterator<T> trySplit() {
      return get().trySplit();
    }

    @Override
    public long estimateSize() {
      return get().estimateSize();
    }

    @Override
    public int characteristics() {
      return target == null ? characteristics : target.characteristics();
    }

    @Override
    public Comparator<? super T> getComparator() {
      return get().getComparator();
    }
  }
}
