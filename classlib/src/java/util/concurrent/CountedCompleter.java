package java.util.concurrent;

/**
 * A fork-join task that completes when its pending count, decremented by the completions of
 * the tasks it depends on, reaches zero; it then completes its own completer in turn. The
 * pending count changes under the task's monitor.
 */
public abstract class CountedCompleter<T> extends ForkJoinTask<T> {
  private static final long serialVersionUID = 5232453752276485070L;

  final CountedCompleter<?> completer;
  private int pending;

  protected CountedCompleter(CountedCompleter<?> completer, int initialPendingCount) {
    this.completer = completer;
    this.pending = initialPendingCount;
  }

  protected CountedCompleter(CountedCompleter<?> completer) {
    this.completer = completer;
  }

  protected CountedCompleter() {
    this.completer = null;
  }

  public abstract void compute();

  public void onCompletion(CountedCompleter<?> caller) {}

  public boolean onExceptionalCompletion(Throwable ex, CountedCompleter<?> caller) {
    return true;
  }

  public final CountedCompleter<?> getCompleter() {
    return completer;
  }

  public final int getPendingCount() {
    synchronized (this) {
      return pending;
    }
  }

  public final void setPendingCount(int count) {
    synchronized (this) {
      pending = count;
    }
  }

  public final void addToPendingCount(int delta) {
    synchronized (this) {
      pending += delta;
    }
  }

  public final boolean compareAndSetPendingCount(int expected, int count) {
    synchronized (this) {
      if (pending != expected) {
        return false;
      }
      pending = count;
      return true;
    }
  }

  public final int decrementPendingCountUnlessZero() {
    synchronized (this) {
      int c = pending;
      if (c != 0) {
        pending = c - 1;
      }
      return c;
    }
  }

  public final CountedCompleter<?> getRoot() {
    CountedCompleter<?> a = this;
    CountedCompleter<?> p;
    while ((p = a.completer) != null) {
      a = p;
    }
    return a;
  }

  /** Decrements the pending count, or when it is zero completes this and goes up a level. */
  public final void tryComplete() {
    CountedCompleter<?> a = this;
    CountedCompleter<?> s = a;
    for (;;) {
      if (a.decrementPendingCountUnlessZero() == 0) {
        a.onCompletion(s);
        if ((a = (s = a).completer) == null) {
          s.quietlyComplete();
          return;
        }
      } else {
        return;
      }
    }
  }

  public final void propagateCompletion() {
    CountedCompleter<?> a = this;
    CountedCompleter<?> s;
    for (;;) {
      if (a.decrementPendingCountUnlessZero() == 0) {
        if ((a = (s = a).completer) == null) {
          s.quietlyComplete();
          return;
        }
      } else {
        return;
      }
    }
  }

  @Override
  public void complete(T rawResult) {
    setRawResult(rawResult);
    onCompletion(this);
    quietlyComplete();
    CountedCompleter<?> p = completer;
    if (p != null) {
      p.tryComplete();
    }
  }

  public final CountedCompleter<?> firstComplete() {
    return decrementPendingCountUnlessZero() == 0 ? this : null;
  }

  public final CountedCompleter<?> nextComplete() {
    CountedCompleter<?> p = completer;
    if (p != null) {
      return p.firstComplete();
    }
    quietlyComplete();
    return null;
  }

  public final void quietlyCompleteRoot() {
    getRoot().quietlyComplete();
  }

  /** Runs up to maxTasks of the current worker's own tasks while this is not done. */
  public final void helpComplete(int maxTasks) {
    if (maxTasks <= 0 || isDone()) {
      return;
    }
    Thread t = Thread.currentThread();
    if (!(t instanceof ForkJoinWorkerThread)) {
      return;
    }
    ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
    for (int i = 0; i < maxTasks && !isDone(); i++) {
      ForkJoinTask<?> next = w.pool.pollLocal(w);
      if (next == null) {
        return;
      }
      next.doExec();
    }
  }

  @Override
  void internalPropagateException(Throwable ex) {
    CountedCompleter<?> a = this;
    CountedCompleter<?> s = a;
    while (a.onExceptionalCompletion(ex, s) && (a = (s = a).completer) != null
        && a.status == 0 && a.recordException(ex) == EXCEPTIONAL) {
      // Each completer up the chain records the same exception.
    }
  }

  @Override
  protected final boolean exec() {
    compute();
    return false;
  }

  @Override
  public T getRawResult() {
    return null;
  }

  @Override
  protected void setRawResult(T t) {}
}
