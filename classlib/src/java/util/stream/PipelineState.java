package java.util.stream;

import java.util.Spliterator;

/**
 * What the stages of one pipeline share: the source spliterator, the parallel flag and the
 * close actions. A stage is used once; the source is taken once.
 */
final class PipelineState {
  static final String USED = "stream has already been operated upon or closed";

  private Spliterator<?> source;
  boolean parallel;
  private boolean closed;
  private Runnable closeAction;

  PipelineState(Spliterator<?> source, boolean parallel) {
    if (source == null) {
      throw new NullPointerException();
    }
    this.source = source;
    this.parallel = parallel;
  }

  Spliterator<?> takeSource() {
    if (source == null || closed) {
      throw new IllegalStateException(USED);
    }
    Spliterator<?> s = source;
    source = null;
    return s;
  }

  void checkOpen() {
    if (closed) {
      throw new IllegalStateException(USED);
    }
  }

  void onClose(final Runnable action) {
    if (action == null) {
      throw new NullPointerException();
    }
    checkOpen();
    final Runnable first = closeAction;
    if (first == null) {
      closeAction = action;
    } else {
      closeAction = new Runnable() {
        @Override
        public void run() {
          runBoth(first, action);
        }
      };
    }
  }

  /** Runs both actions; the second's failure is suppressed into the first's. */
  static void runBoth(Runnable first, Runnable second) {
    try {
      first.run();
    } catch (Throwable e1) {
      try {
        second.run();
      } catch (Throwable e2) {
        if (e1 != e2) {
          e1.addSuppressed(e2);
        }
      }
      throw sneaky(e1);
    }
    second.run();
  }

  @SuppressWarnings("unchecked")
  private static <E extends Throwable> RuntimeException sneaky(Throwable e) throws E {
    throw (E) e;
  }

  void close() {
    closed = true;
    source = null;
    Runnable action = closeAction;
    closeAction = null;
    if (action != null) {
      action.run();
    }
  }

  Runnable closeAction() {
    return closeAction;
  }
}
