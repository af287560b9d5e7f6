package java.util.stream;

import java.util.Spliterator;

/**
 * One stage of a stream pipeline: the head holds the source; each later stage wraps the sink of
 * the stage after it. Running a terminal operation links the chain and pushes the source's
 * elements through it, one at a time while any stage may stop early.
 */
abstract class Stage {
  final PipelineState state;
  final Stage previous;
  /** Whether some stage up to this one can ask the source to stop. */
  final boolean cancellable;
  private boolean linked;

  Stage(PipelineState state) {
    this.state = state;
    this.previous = null;
    this.cancellable = false;
  }

  Stage(Stage previous, boolean cancels) {
    previous.link();
    this.state = previous.state;
    this.previous = previous;
    this.cancellable = cancels || previous.cancellable;
  }

  /** Marks this stage used: a second operation on it fails. */
  final void link() {
    if (linked) {
      throw new IllegalStateException(PipelineState.USED);
    }
    state.checkOpen();
    linked = true;
  }

  /** This stage's operation in front of the given sink; the head passes it through. */
  abstract Sink wrap(Sink downstream);

  final Sink wrapAll(Sink terminal) {
    Sink sink = terminal;
    for (Stage s = this; s.previous != null; s = s.previous) {
      sink = s.wrap(sink);
    }
    return sink;
  }

  /** Runs the pipeline into the terminal sink; a short-circuiting terminal may stop it. */
  final void evaluate(Sink terminal, boolean shortCircuit) {
    link();
    Sink sink = wrapAll(terminal);
    Spliterator<?> source = state.takeSource();
    copyInto(source, sink, shortCircuit || cancellable);
  }

  static void copyInto(Spliterator<?> source, Sink sink, boolean cancellable) {
    sink.begin(source.getExactSizeIfKnown());
    if (cancellable) {
      while (!sink.cancellationRequested() && source.tryAdvance(sink)) {
      }
    } else {
      source.forEachRemaining(sink);
    }
    sink.end();
  }

  /** The source itself at the head, else a spliterator that pulls through the stages. */
  final Spliterator<?> pull(PullSpliterator.Buffer buffer) {
    link();
    if (previous == null) {
      return state.takeSource();
    }
    Sink sink = wrapAll(buffer);
    buffer.start(state.takeSource(), sink);
    return (Spliterator<?>) (Object) buffer;
  }

  final boolean parallelFlag() {
    return state.parallel;
  }

  final void closeState() {
    state.close();
  }

  final void addCloseAction(Runnable action) {
    if (linked) {
      throw new IllegalStateException(PipelineState.USED);
    }
    state.onClose(action);
  }
}
