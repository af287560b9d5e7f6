package java.util.stream;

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
import java.util.function.$PSupplier;
import java.util.function.$PUnaryOperator;
import java.util.function.Obj$PConsumer;
import java.util.function.Supplier;
$IMPORTS
/** A sequence of $p values with lazy intermediate and eager terminal operations. */
public interface $PStream extends BaseStream<$B, $PStream> {
  $PStream filter($PPredicate predicate);

  $PStream map($PUnaryOperator mapper);

  <U> Stream<U> mapToObj($PFunction<? extends U> mapper);
$CONV_DECLS
  $PStream flatMap($PFunction<? extends $PStream> mapper);

  $PStream distinct();

  $PStream sorted();

  $PStream peek($PConsumer action);

  $PStream limit(long maxSize);

  $PStream skip(long n);

  void forEach($PConsumer action);

  void forEachOrdered($PConsumer action);

  $p[] toArray();

  $p reduce($p identity, $PBinaryOperator op);

  Optional$P reduce($PBinaryOperator op);

  <R> R collect(Supplier<R> supplier, Obj$PConsumer<R> accumulator, BiConsumer<R, R> combiner);

  $p sum();

  Optional$P min();

  Optional$P max();

  long count();

  OptionalDouble average();

  $PSummaryStatistics summaryStatistics();

  boolean anyMatch($PPredicate predicate);

  boolean allMatch($PPredicate predicate);

  boolean noneMatch($PPredicate predicate);

  Optional$P findFirst();

  Optional$P findAny();

  Stream<$B> boxed();

  @Override
  $PStream sequential();

  @Override
  $PStream parallel();

  @Override
  PrimitiveIterator.Of$P iterator();

  @Override
  Spliterator.Of$P spliterator();

  static Builder builder() {
    return new $PPipeline.StreamBuilder();
  }

  static $PStream empty() {
    return StreamSupport.$sStream(Spliterators.empty$PSpliterator(), false);
  }

  static $PStream of($p t) {
    return StreamSupport.$sStream(Spliterators.spliterator(new $p[] {t},
        Spliterator.ORDERED | Spliterator.IMMUTABLE), false);
  }

  static $PStream of($p... values) {
    return java.util.Arrays.stream(values);
  }

  static $PStream iterate(final $p seed, final $PUnaryOperator f) {
    if (f == null) {
      throw new NullPointerException();
    }
    Spliterator.Of$P s = new Spliterators.Abstract$PSpliterator(Long.MAX_VALUE,
        Spliterator.ORDERED | Spliterator.IMMUTABLE | Spliterator.NONNULL) {
      private boolean started;
      private $p current;

      @Override
      public boolean tryAdvance($PConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        current = started ? f.applyAs$P(current) : seed;
        started = true;
        action.accept(current);
        return true;
      }
    };
    return StreamSupport.$sStream(s, false);
  }

  static $PStream generate(final $PSupplier s) {
    if (s == null) {
      throw new NullPointerException();
    }
    Spliterator.Of$P g = new Spliterators.Abstract$PSpliterator(Long.MAX_VALUE,
        Spliterator.IMMUTABLE | Spliterator.NONNULL) {
      @Override
      public boolean tryAdvance($PConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        action.accept(s.getAs$P());
        return true;
      }
    };
    return StreamSupport.$sStream(g, false);
  }
$RANGE
  static $PStream concat(final $PStream a, final $PStream b) {
    if (a == null || b == null) {
      throw new NullPointerException();
    }
    final Spliterator.Of$P first = a.spliterator();
    final Spliterator.Of$P second = b.spliterator();
    Spliterator.Of$P both = new Spliterators.Abstract$PSpliterator(Long.MAX_VALUE, 0) {
      private boolean inFirst = true;

      @Override
      public boolean tryAdvance($PConsumer action) {
        if (inFirst) {
          if (first.tryAdvance(action)) {
            return true;
          }
          inFirst = false;
        }
        return second.tryAdvance(action);
      }
    };
    return StreamSupport.$sStream(both, a.isParallel() || b.isParallel()).onClose(new Runnable() {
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
  public interface Builder extends $PConsumer {
    @Override
    void accept($p t);

    default Builder add($p t) {
      accept(t);
      return this;
    }

    $PStream build();
  }
}
