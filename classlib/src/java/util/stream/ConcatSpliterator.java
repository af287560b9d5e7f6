package java.util.stream;

import java.util.Comparator;
import java.util.Spliterator;
import java.util.function.Consumer;

/** The elements of one spliterator, then another's. */
final class ConcatSpliterator<T> implements Spliterator<T> {
  private final Spliterator<T> first;
  private final Spliterator<T> second;
  private boolean inFirst = true;

  ConcatSpliterator(Spliterator<T> first, Spliterator<T> second) {
    this.first = first;
    this.second = second;
  }

  @Override
  public boolean tryAdvance(Consumer<? super T> action) {
    if (inFirst) {
      if (first.tryAdvance(action)) {
        return true;
      }
      inFirst = false;
    }
    return second.tryAdvance(action);
  }

  @Override
  public void forEachRemaining(Consumer<? super T> action) {
    if (inFirst) {
      first.forEachRemaining(action);
      inFirst = false;
    }
    second.forEachRemaining(action);
  }

  @Override
  public Spliterator<T> trySplit() {
    if (inFirst) {
      inFirst = false;
      return first;
    }
    return second.trySplit();
  }

  @Override
  public long estimateSize() {
    if (!inFirst) {
      return second.estimateSize();
    }
    long n = first.estimateSize() + second.estimateSize();
    return n < 0 ? Long.MAX_VALUE : n;
  }

  @Override
  public int characteristics() {
    if (!inFirst) {
      return second.characteristics();
    }
    int both = first.characteristics() & second.characteristics()
        & ~(Spliterator.DISTINCT | Spliterator.SORTED);
    if (first.estimateSize() + second.estimateSize() < 0) {
      both &= ~(Spliterator.SIZED | Spliterator.SUBSIZED);
    }
    return both;
  }

  @Override
  public Comparator<? super T> getComparator() {
    throw new IllegalStateException();
  }
}
