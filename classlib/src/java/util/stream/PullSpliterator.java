package java.util.stream;

import java.util.Comparator;
import java.util.Spliterator;
import java.util.function.Consumer;

/**
 * The spliterator of a stream with stages: each advance pushes source elements through the
 * stages until one comes out (a buffer holds several when a stage releases many at once).
 */
final class PullSpliterator {
  private PullSpliterator() {
  }

  /** The terminal sink that holds what the stages let out, and the pulling logic. */
  abstract static class Buffer extends Sink {
    private Spliterator<?> source;
    private Sink chain;
    private boolean started;
    private boolean done;

    final void start(Spliterator<?> src, Sink sink) {
      this.source = src;
      this.chain = sink;
    }

    abstract boolean isEmpty();

    abstract void clear();

    /** Whether an element is ready, pulling more from the source if needed. */
    final boolean fill() {
      if (!isEmpty()) {
        return true;
      }
      clear();
      if (!started) {
        started = true;
        chain.begin(source.getExactSizeIfKnown());
      }
      while (isEmpty()) {
        if (done) {
          return false;
        }
        if (chain.cancellationRequested() || !source.tryAdvance(chain)) {
          done = true;
          chain.end();
        }
      }
      return true;
    }

    final int sourceOrder() {
      return source.characteristics() & Spliterator.ORDERED;
    }
  }

  /** Pulls objects. */
  static final class OfRef<T> extends Buffer implements Spliterator<T> {
    private Object[] items = new Object[4];
    private int head;
    private int tail;

    @Override
    public void accept(Object value) {
      if (tail == items.length) {
        Object[] grown = new Object[items.length * 2];
        System.arraycopy(items, 0, grown, 0, tail);
        items = grown;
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
    @SuppressWarnings("unchecked")
    public boolean tryAdvance(Consumer<? super T> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      if (!fill()) {
        return false;
      }
      Object value = items[head];
      items[head++] = null;
      action.accept((T) value);
      return true;
    }

    @Override
    public Spliterator<T> trySplit() {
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
    public Comparator<? super T> getComparator() {
      throw new IllegalStateException();
    }
  }
}
