package java.util.concurrent;

import java.lang.reflect.Constructor;
import java.util.Collection;
import java.util.List;
import java.util.RandomAccess;

/**
 * A task run in a ForkJoinPool. Forking pushes it on the current worker's deque (or submits it
 * to the common pool from another thread); joining waits for it, running it in the joining
 * worker when it is still queued, and the joining worker's own forks meanwhile. The status moves
 * once from not done to normal, cancelled or exceptional, under the task's monitor, on which
 * waiting threads wait.
 *
 * <p>An exception thrown in one thread and reported in another is a copy of the same class made
 * with the original as its cause, where a public constructor allows it, so that the reporting
 * thread's stack shows too.
 */
public abstract class ForkJoinTask<V> implements Future<V>, java.io.Serializable {
  private static final long serialVersionUID = -7721805057305804111L;

  static final int NORMAL = 1;
  static final int CANCELLED = 2;
  static final int EXCEPTIONAL = 3;

  volatile int status;
  private Throwable exception;
  private Thread thrower;
  private short tag;
  /** The pool the task was submitted or forked into, while it may be queued there. */
  volatile ForkJoinPool home;

  public ForkJoinTask() {}

  // ---- completion

  final int setCompletion(int s) {
    synchronized (this) {
      if (status == 0) {
        status = s;
        notifyAll();
      }
      return status;
    }
  }

  final int recordException(Throwable ex) {
    synchronized (this) {
      if (status == 0) {
        exception = ex;
        thrower = Thread.currentThread();
        status = EXCEPTIONAL;
        notifyAll();
      }
      return status;
    }
  }

  /** The hook of CountedCompleter: an exceptional completion goes on to its completers. */
  void internalPropagateException(Throwable ex) {}

  final int setExceptionalCompletion(Throwable ex) {
    int s = recordException(ex);
    if (s == EXCEPTIONAL) {
      internalPropagateException(ex);
    }
    return s;
  }

  /** Runs exec() once, unless done; answers the status. */
  final int doExec() {
    int s = status;
    if (s == 0) {
      boolean completed;
      try {
        completed = exec();
      } catch (Throwable rex) {
        return setExceptionalCompletion(rex);
      }
      if (completed) {
        s = setCompletion(NORMAL);
      } else {
        s = status;
      }
    }
    return s;
  }

  /** Waits on the monitor until done; not interruptible (the flag is kept). */
  final int awaitDone() {
    boolean interrupted = false;
    synchronized (this) {
      while (status == 0) {
        try {
          wait();
        } catch (InterruptedException ie) {
          interrupted = true;
        }
      }
    }
    if (interrupted) {
      Thread.currentThread().interrupt();
    }
    return status;
  }

  final int awaitDoneInterruptibly(boolean timed, long nanos)
      throws InterruptedException, TimeoutException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    long deadline = System.nanoTime() + nanos;
    synchronized (this) {
      while (status == 0) {
        if (timed) {
          if (nanos <= 0L) {
            throw new TimeoutException();
          }
          wait(nanos / 1000000L, (int) (nanos % 1000000L));
          nanos = deadline - System.nanoTime();
        } else {
          wait();
        }
      }
    }
    return status;
  }

  /** Waits until done, helping as a worker or running the task if still queued. */
  final int doJoin() {
    int s = status;
    if (s != 0) {
      return s;
    }
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread) {
      ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
      return w.pool.awaitJoin(w, this);
    }
    // Another thread runs a common-pool task it waits for when no worker has taken it yet.
    ForkJoinPool p = home;
    if (p == ForkJoinPool.common && p.tryRemoveSubmission(this)) {
      s = doExec();
      if (s != 0) {
        return s;
      }
    }
    return awaitDone();
  }

  final int doInvoke() {
    int s = doExec();
    return s != 0 ? s : doJoin();
  }

  // ---- exceptions

  final Throwable getThrowableException() {
    Throwable ex;
    Thread by;
    synchronized (this) {
      ex = exception;
      by = thrower;
    }
    if (ex == null || by == Thread.currentThread()) {
      return ex;
    }
    try {
      Constructor<?> noArg = null;
      for (Constructor<?> c : ex.getClass().getConstructors()) {
        Class<?>[] ps = c.getParameterTypes();
        if (ps.length == 0) {
          noArg = c;
        } else if (ps.length == 1 && ps[0] == Throwable.class) {
          return (Throwable) c.newInstance(ex);
        }
      }
      if (noArg != null) {
        Throwable wt = (Throwable) noArg.newInstance();
        wt.initCause(ex);
        return wt;
      }
    } catch (Exception ignore) {
      // The original then.
    }
    return ex;
  }

  @SuppressWarnings("unchecked")
  static <T extends Throwable> void uncheckedThrow(Throwable t) throws T {
    throw (T) t;
  }

  private void reportException(int s) {
    if (s == CANCELLED) {
      throw new CancellationException();
    }
    if (s == EXCEPTIONAL) {
      ForkJoinTask.<RuntimeException>uncheckedThrow(getThrowableException());
    }
  }

  // ---- the public methods

  public final ForkJoinTask<V> fork() {
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread) {
      ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
      w.pool.push(w, this);
    } else {
      ForkJoinPool.common.externalPush(this);
    }
    return this;
  }

  public final V join() {
    int s = doJoin();
    if (s != NORMAL) {
      reportException(s);
    }
    return getRawResult();
  }

  public final V invoke() {
    int s = doInvoke();
    if (s != NORMAL) {
      reportException(s);
    }
    return getRawResult();
  }

  public static void invokeAll(ForkJoinTask<?> t1, ForkJoinTask<?> t2) {
    t2.fork();
    int s1 = t1.doInvoke();
    if (s1 != NORMAL) {
      t1.reportException(s1);
    }
    int s2 = t2.doJoin();
    if (s2 != NORMAL) {
      t2.reportException(s2);
    }
  }

  public static void invokeAll(ForkJoinTask<?>... tasks) {
    Throwable ex = null;
    int last = tasks.length - 1;
    for (int i = last; i >= 0; --i) {
      ForkJoinTask<?> t = tasks[i];
      if (t == null) {
        if (ex == null) {
          ex = new NullPointerException();
        }
      } else if (i != 0) {
        t.fork();
      } else if (t.doInvoke() != NORMAL && ex == null) {
        ex = t.getException();
      }
    }
    for (int i = 1; i <= last; ++i) {
      ForkJoinTask<?> t = tasks[i];
      if (t != null) {
        if (ex != null) {
          t.cancel(false);
        } else if (t.doJoin() != NORMAL) {
          ex = t.getException();
        }
      }
    }
    if (ex != null) {
      ForkJoinTask.<RuntimeException>uncheckedThrow(ex);
    }
  }

  public static <T extends ForkJoinTask<?>> Collection<T> invokeAll(Collection<T> tasks) {
    if (!(tasks instanceof RandomAccess) || !(tasks instanceof List<?>)) {
      invokeAll(tasks.toArray(new ForkJoinTask<?>[tasks.size()]));
      return tasks;
    }
    @SuppressWarnings("unchecked")
    List<? extends ForkJoinTask<?>> ts = (List<? extends ForkJoinTask<?>>) tasks;
    invokeAll(ts.toArray(new ForkJoinTask<?>[ts.size()]));
    return tasks;
  }

  @Override
  public boolean cancel(boolean mayInterruptIfRunning) {
    return setCompletion(CANCELLED) == CANCELLED;
  }

  @Override
  public final boolean isDone() {
    return status != 0;
  }

  @Override
  public final boolean isCancelled() {
    return status == CANCELLED;
  }

  public final boolean isCompletedAbnormally() {
    return status >= CANCELLED;
  }

  public final boolean isCompletedNormally() {
    return status == NORMAL;
  }

  public final Throwable getException() {
    int s = status;
    return s == CANCELLED ? new CancellationException()
        : s == EXCEPTIONAL ? getThrowableException() : null;
  }

  public void completeExceptionally(Throwable ex) {
    setExceptionalCompletion(ex instanceof RuntimeException || ex instanceof Error ? ex
        : new RuntimeException(ex));
  }

  public void complete(V value) {
    try {
      setRawResult(value);
    } catch (Throwable rex) {
      setExceptionalCompletion(rex);
      return;
    }
    setCompletion(NORMAL);
  }

  public final void quietlyComplete() {
    setCompletion(NORMAL);
  }

  @Override
  public final V get() throws InterruptedException, ExecutionException {
    int s;
    if (Thread.currentThread() instanceof ForkJoinWorkerThread) {
      s = doJoin();
    } else {
      ForkJoinPool p = home;
      if (p == ForkJoinPool.common && status == 0 && p.tryRemoveSubmission(this)) {
        doExec();
      }
      try {
        s = awaitDoneInterruptibly(false, 0L);
      } catch (TimeoutException cannotHappen) {
        throw new Error(cannotHappen);
      }
    }
    return reportForGet(s);
  }

  private V reportForGet(int s) throws ExecutionException {
    if (s == CANCELLED) {
      throw new CancellationException();
    }
    if (s == EXCEPTIONAL) {
      throw new ExecutionException(getThrowableException());
    }
    return getRawResult();
  }

  @Override
  public final V get(long timeout, TimeUnit unit)
      throws InterruptedException, ExecutionException, TimeoutException {
    long nanos = unit.toNanos(timeout);
    return reportForGet(awaitDoneInterruptibly(true, nanos));
  }

  public final void quietlyJoin() {
    doJoin();
  }

  public final void quietlyInvoke() {
    doInvoke();
  }

  public static void helpQuiesce() {
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread) {
      ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
      w.pool.helpQuiescePool(w);
    } else {
      ForkJoinPool.common.awaitQuiescence(Long.MAX_VALUE, TimeUnit.NANOSECONDS);
    }
  }

  public void reinitialize() {
    synchronized (this) {
      status = 0;
      exception = null;
      thrower = null;
    }
  }

  public static ForkJoinPool getPool() {
    Thread t = Thread.currentThread();
    return t instanceof ForkJoinWorkerThread ? ((ForkJoinWorkerThread) t).pool : null;
  }

  public static boolean inForkJoinPool() {
    return Thread.currentThread() instanceof ForkJoinWorkerThread;
  }

  public boolean tryUnfork() {
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread) {
      ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
      return w.pool.tryUnpush(w, this);
    }
    return ForkJoinPool.common.tryRemoveSubmission(this);
  }

  public static int getQueuedTaskCount() {
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread) {
      ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
      return w.pool.localQueueSize(w);
    }
    return ForkJoinPool.common.getQueuedSubmissionCount();
  }

  public static int getSurplusQueuedTaskCount() {
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread) {
      ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
      return w.pool.surplus(w);
    }
    return 0;
  }

  public abstract V getRawResult();

  protected abstract void setRawResult(V value);

  protected abstract boolean exec();

  protected static ForkJoinTask<?> peekNextLocalTask() {
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread) {
      ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
      return w.pool.peekLocal(w);
    }
    return null;
  }

  protected static ForkJoinTask<?> pollNextLocalTask() {
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread) {
      ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
      return w.pool.pollLocal(w);
    }
    return null;
  }

  protected static ForkJoinTask<?> pollTask() {
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread) {
      ForkJoinWorkerThread w = (ForkJoinWorkerThread) t;
      return w.pool.pollAny(w);
    }
    return null;
  }

  public final short getForkJoinTaskTag() {
    synchronized (this) {
      return tag;
    }
  }

  public final short setForkJoinTaskTag(short newValue) {
    synchronized (this) {
      short old = tag;
      tag = newValue;
      return old;
    }
  }

  public final boolean compareAndSetForkJoinTaskTag(short e, short newValue) {
    synchronized (this) {
      if (tag != e) {
        return false;
      }
      tag = newValue;
      return true;
    }
  }

  // ---- adapters

  /** A runnable with a fixed result, as a task and a runnable future. */
  static final class AdaptedRunnable<T> extends ForkJoinTask<T> implements RunnableFuture<T> {
    private static final long serialVersionUID = 5232453952276885070L;
    final Runnable runnable;
    T result;

    AdaptedRunnable(Runnable runnable, T result) {
      if (runnable == null) {
        throw new NullPointerException();
      }
      this.runnable = runnable;
      this.result = result;
    }

    @Override
    public T getRawResult() {
      return result;
    }

    @Override
    public void setRawResult(T v) {
      result = v;
    }

    @Override
    public boolean exec() {
      runnable.run();
      return true;
    }

    @Override
    public void run() {
      invoke();
    }

    @Override
    public String toString() {
      return super.toString() + "[Wrapped task = " + runnable + "]";
    }
  }

  /** A runnable as a task without a result. */
  static final class AdaptedRunnableAction extends ForkJoinTask<Void>
      implements RunnableFuture<Void> {
    private static final long serialVersionUID = 5232453952276885070L;
    final Runnable runnable;

    AdaptedRunnableAction(Runnable runnable) {
      if (runnable == null) {
        throw new NullPointerException();
      }
      this.runnable = runnable;
    }

    @Override
    public Void getRawResult() {
      return null;
    }

    @Override
    public void setRawResult(Void v) {}

    @Override
    public boolean exec() {
      runnable.run();
      return true;
    }

    @Override
    public void run() {
      invoke();
    }

    @Override
    public String toString() {
      return super.toString() + "[Wrapped task = " + runnable + "]";
    }
  }

  /** A runnable given to execute: its exception also ends its worker, as an uncaught one. */
  static final class RunnableExecuteAction extends ForkJoinTask<Void> {
    private static final long serialVersionUID = 5232453952276885070L;
    final Runnable runnable;

    RunnableExecuteAction(Runnable runnable) {
      if (runnable == null) {
        throw new NullPointerException();
      }
      this.runnable = runnable;
    }

    @Override
    public Void getRawResult() {
      return null;
    }

    @Override
    public void setRawResult(Void v) {}

    @Override
    public boolean exec() {
      runnable.run();
      return true;
    }

    @Override
    void internalPropagateException(Throwable ex) {
      ForkJoinTask.<RuntimeException>uncheckedThrow(ex);
    }
  }

  /** A callable as a task; a checked exception is wrapped in a RuntimeException. */
  static final class AdaptedCallable<T> extends ForkJoinTask<T> implements RunnableFuture<T> {
    private static final long serialVersionUID = 2838392045355241008L;
    final Callable<? extends T> callable;
    T result;

    AdaptedCallable(Callable<? extends T> callable) {
      if (callable == null) {
        throw new NullPointerException();
      }
      this.callable = callable;
    }

    @Override
    public T getRawResult() {
      return result;
    }

    @Override
    public void setRawResult(T v) {
      result = v;
    }

    @Override
    public boolean exec() {
      try {
        result = callable.call();
        return true;
      } catch (RuntimeException rex) {
        throw rex;
      } catch (Exception ex) {
        throw new RuntimeException(ex);
      }
    }

    @Override
    public void run() {
      invoke();
    }

    @Override
    public String toString() {
      return super.toString() + "[Wrapped task = " + callable + "]";
    }
  }

  public static ForkJoinTask<?> adapt(Runnable runnable) {
    return new AdaptedRunnableAction(runnable);
  }

  public static <T> ForkJoinTask<T> adapt(Runnable runnable, T result) {
    return new AdaptedRunnable<T>(runnable, result);
  }

  public static <T> ForkJoinTask<T> adapt(Callable<? extends T> callable) {
    return new AdaptedCallable<T>(callable);
  }
}
