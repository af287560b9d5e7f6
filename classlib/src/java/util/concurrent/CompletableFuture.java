package java.util.concurrent;

import java.util.ArrayList;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.BiConsumer;
import java.util.function.BiFunction;
import java.util.function.Consumer;
import java.util.function.Function;
import java.util.function.Supplier;

/**
 * A future that is completed explicitly, and a completion stage whose dependent stages run when
 * it completes. The result is a value or an exception, set once under the future's monitor
 * (obtrude* may reset it); waiting threads wait on that monitor. Dependents registered while it
 * is incomplete wait in a stack and run, newest first, in the completing thread; a dependent
 * registered once it is complete runs at once in the caller. An Async form hands its action to
 * an executor, by default the common pool when its parallelism is above 1, otherwise a new
 * thread for each task.
 *
 * <p>A stage whose source failed, or whose action threw, completes with a CompletionException
 * around the cause (not wrapped twice); join answers it, get unwraps it into an
 * ExecutionException.
 */
public class CompletableFuture<T> implements Future<T>, CompletionStage<T> {
  /** Marks the tasks the Async methods hand to executors. */
  public static interface AsynchronousCompletionTask {}

  /** A null value or an exception as a result. */
  static final class AltResult {
    final Throwable ex;

    AltResult(Throwable ex) {
      this.ex = ex;
    }
  }

  static final AltResult NIL = new AltResult(null);

  private static final Executor ASYNC_POOL = ForkJoinPool.getCommonPoolParallelism() > 1
      ? ForkJoinPool.commonPool() : new ThreadPerTaskExecutor();

  /** A new thread for each task. */
  static final class ThreadPerTaskExecutor implements Executor {
    @Override
    public void execute(Runnable r) {
      new Thread(r).start();
    }
  }

  /** An action handed to an executor; a fork-join task too, for the pools that run those. */
  static final class AsyncTask extends ForkJoinTask<Void>
      implements Runnable, AsynchronousCompletionTask {
    private static final long serialVersionUID = 5232453952276885070L;
    final Runnable action;

    AsyncTask(Runnable action) {
      this.action = action;
    }

    @Override
    public Void getRawResult() {
      return null;
    }

    @Override
    public void setRawResult(Void v) {}

    @Override
    public boolean exec() {
      action.run();
      return true;
    }

    @Override
    public void run() {
      action.run();
    }
  }

  private volatile Object result;
  /** The dependents waiting for the result, oldest first; guarded by the monitor. */
  private ArrayList<Runnable> dependents;

  public CompletableFuture() {}

  private CompletableFuture(Object r) {
    this.result = r;
  }

  // ---- results

  static Throwable wrap(Throwable x) {
    return x instanceof CompletionException ? x : new CompletionException(x);
  }

  /** The result of a stage that relays r: an exception is wrapped in a CompletionException. */
  static Object relayed(Object r) {
    if (r instanceof AltResult) {
      Throwable x = ((AltResult) r).ex;
      if (x != null && !(x instanceof CompletionException)) {
        return new AltResult(new CompletionException(x));
      }
    }
    return r;
  }

  final boolean completeWith(Object r) {
    ArrayList<Runnable> ready;
    synchronized (this) {
      if (result != null) {
        return false;
      }
      result = r;
      notifyAll();
      ready = dependents;
      dependents = null;
    }
    runAll(ready);
    return true;
  }

  private static void runAll(ArrayList<Runnable> ready) {
    if (ready != null) {
      for (int i = ready.size() - 1; i >= 0; i--) {
        ready.get(i).run();
      }
    }
  }

  final boolean completeValue(Object v) {
    return completeWith(v == null ? NIL : v);
  }

  final boolean completeThrowable(Throwable x) {
    return completeWith(new AltResult(wrap(x)));
  }

  /** Runs r once this is complete: now in the caller, or later in the completing thread. */
  final void whenDone(Runnable r) {
    synchronized (this) {
      if (result == null) {
        if (dependents == null) {
          dependents = new ArrayList<Runnable>();
        }
        dependents.add(r);
        return;
      }
    }
    r.run();
  }

  static Executor screen(Executor e) {
    if (e == null) {
      throw new NullPointerException();
    }
    return e;
  }

  /**
   * Runs action now (no executor) or through e. A hand-off the executor refuses throws its
   * exception to the caller, the stage staying incomplete.
   */
  static void fire(Executor e, Runnable action, CompletableFuture<?> d) {
    if (e == null) {
      action.run();
      return;
    }
    e.execute(new AsyncTask(action));
  }

  static Throwable failure(Object r) {
    return r instanceof AltResult ? ((AltResult) r).ex : null;
  }

  @SuppressWarnings("unchecked")
  static <V> V valueOf(Object r) {
    return r instanceof AltResult ? null : (V) r;
  }

  /** A dependent's work on its source's result, completing d. */
  interface Body<D> {
    void run(Object r, CompletableFuture<D> d) throws Throwable;
  }

  /** A new stage that runs body on this one's result (through e when not null). */
  private <D> CompletableFuture<D> uni(final Executor e, final Body<D> body) {
    final CompletableFuture<D> d = new CompletableFuture<D>();
    whenDone(new Runnable() {
      @Override
      public void run() {
        final Object r = result;
        fire(e, new Runnable() {
          @Override
          public void run() {
            try {
              body.run(r, d);
            } catch (Throwable ex) {
              d.completeThrowable(ex);
            }
          }
        }, d);
      }
    });
    return d;
  }

  /** A new stage that runs body once this and other have both completed. */
  private <D> CompletableFuture<D> both(final CompletionStage<?> other, final Executor e,
      final Body<D> body) {
    if (other == null) {
      throw new NullPointerException();
    }
    final CompletableFuture<?> b = other.toCompletableFuture();
    final CompletableFuture<D> d = new CompletableFuture<D>();
    final CompletableFuture<T> a = this;
    whenDone(new Runnable() {
      @Override
      public void run() {
        b.whenDone(new Runnable() {
          @Override
          public void run() {
            final Object ra = a.result;
            final Object rb = b.result;
            fire(e, new Runnable() {
              @Override
              public void run() {
                Throwable x = failure(ra);
                if (x == null) {
                  x = failure(rb);
                }
                if (x != null) {
                  d.completeThrowable(x);
                  return;
                }
                try {
                  body.run(new Object[] {ra, rb}, d);
                } catch (Throwable ex) {
                  d.completeThrowable(ex);
                }
              }
            }, d);
          }
        });
      }
    });
    return d;
  }

  /** A new stage that runs body on whichever of this and other completes first. */
  private <D> CompletableFuture<D> either(final CompletionStage<?> other, final Executor e,
      final Body<D> body) {
    if (other == null) {
      throw new NullPointerException();
    }
    final CompletableFuture<?> b = other.toCompletableFuture();
    final CompletableFuture<D> d = new CompletableFuture<D>();
    final AtomicBoolean claimed = new AtomicBoolean();
    for (final CompletableFuture<?> src : new CompletableFuture<?>[] {this, b}) {
      src.whenDone(new Runnable() {
        @Override
        public void run() {
          if (!claimed.compareAndSet(false, true)) {
            return;
          }
          final Object r = src.result;
          fire(e, new Runnable() {
            @Override
            public void run() {
              Throwable x = failure(r);
              if (x != null) {
                d.completeThrowable(x);
                return;
              }
              try {
                body.run(r, d);
              } catch (Throwable ex) {
                d.completeThrowable(ex);
              }
            }
          }, d);
        }
      });
    }
    return d;
  }

  private static void check(Object f) {
    if (f == null) {
      throw new NullPointerException();
    }
  }

  // ---- the stages' work

  private <U> CompletableFuture<U> applyStage(Executor e,
      final Function<? super T, ? extends U> fn) {
    check(fn);
    return uni(e, new Body<U>() {
      @Override
      public void run(Object r, CompletableFuture<U> d) {
        Throwable x = failure(r);
        if (x != null) {
          d.completeThrowable(x);
        } else {
          d.completeValue(fn.apply(CompletableFuture.<T>valueOf(r)));
        }
      }
    });
  }

  private CompletableFuture<Void> acceptStage(Executor e, final Consumer<? super T> action) {
    check(action);
    return uni(e, new Body<Void>() {
      @Override
      public void run(Object r, CompletableFuture<Void> d) {
        Throwable x = failure(r);
        if (x != null) {
          d.completeThrowable(x);
        } else {
          action.accept(CompletableFuture.<T>valueOf(r));
          d.completeValue(null);
        }
      }
    });
  }

  private CompletableFuture<Void> runStage(Executor e, final Runnable action) {
    check(action);
    return uni(e, new Body<Void>() {
      @Override
      public void run(Object r, CompletableFuture<Void> d) {
        Throwable x = failure(r);
        if (x != null) {
          d.completeThrowable(x);
        } else {
          action.run();
          d.completeValue(null);
        }
      }
    });
  }

  private <U, V> CompletableFuture<V> combineStage(CompletionStage<? extends U> other,
      Executor e, final BiFunction<? super T, ? super U, ? extends V> fn) {
    check(fn);
    return both(other, e, new Body<V>() {
      @Override
      public void run(Object r, CompletableFuture<V> d) {
        Object[] rs = (Object[]) r;
        d.completeValue(fn.apply(CompletableFuture.<T>valueOf(rs[0]),
            CompletableFuture.<U>valueOf(rs[1])));
      }
    });
  }

  private <U> CompletableFuture<Void> acceptBothStage(CompletionStage<? extends U> other,
      Executor e, final BiConsumer<? super T, ? super U> action) {
    check(action);
    return both(other, e, new Body<Void>() {
      @Override
      public void run(Object r, CompletableFuture<Void> d) {
        Object[] rs = (Object[]) r;
        action.accept(CompletableFuture.<T>valueOf(rs[0]), CompletableFuture.<U>valueOf(rs[1]));
        d.completeValue(null);
      }
    });
  }

  private CompletableFuture<Void> runBothStage(CompletionStage<?> other, Executor e,
      final Runnable action) {
    check(action);
    return both(other, e, new Body<Void>() {
      @Override
      public void run(Object r, CompletableFuture<Void> d) {
        action.run();
        d.completeValue(null);
      }
    });
  }

  private <U> CompletableFuture<U> applyEitherStage(CompletionStage<? extends T> other,
      Executor e, final Function<? super T, U> fn) {
    check(fn);
    return either(other, e, new Body<U>() {
      @Override
      public void run(Object r, CompletableFuture<U> d) {
        d.completeValue(fn.apply(CompletableFuture.<T>valueOf(r)));
      }
    });
  }

  private CompletableFuture<Void> acceptEitherStage(CompletionStage<? extends T> other,
      Executor e, final Consumer<? super T> action) {
    check(action);
    return either(other, e, new Body<Void>() {
      @Override
      public void run(Object r, CompletableFuture<Void> d) {
        action.accept(CompletableFuture.<T>valueOf(r));
        d.completeValue(null);
      }
    });
  }

  private CompletableFuture<Void> runEitherStage(CompletionStage<?> other, Executor e,
      final Runnable action) {
    check(action);
    return either(other, e, new Body<Void>() {
      @Override
      public void run(Object r, CompletableFuture<Void> d) {
        action.run();
        d.completeValue(null);
      }
    });
  }

  private <U> CompletableFuture<U> composeStage(Executor e,
      final Function<? super T, ? extends CompletionStage<U>> fn) {
    check(fn);
    return uni(e, new Body<U>() {
      @Override
      public void run(Object r, final CompletableFuture<U> d) {
        Throwable x = failure(r);
        if (x != null) {
          d.completeThrowable(x);
          return;
        }
        final CompletableFuture<U> g = fn.apply(CompletableFuture.<T>valueOf(r))
            .toCompletableFuture();
        g.whenDone(new Runnable() {
          @Override
          public void run() {
            d.completeWith(relayed(g.result));
          }
        });
      }
    });
  }

  private CompletableFuture<T> whenCompleteStage(Executor e,
      final BiConsumer<? super T, ? super Throwable> action) {
    check(action);
    return uni(e, new Body<T>() {
      @Override
      public void run(Object r, CompletableFuture<T> d) {
        Throwable x = failure(r);
        Throwable thrown = null;
        try {
          action.accept(CompletableFuture.<T>valueOf(r), x);
        } catch (Throwable ex) {
          thrown = ex;
        }
        if (x != null) {
          if (thrown != null && thrown != x) {
            x.addSuppressed(thrown);
          }
          d.completeWith(relayed(r));
        } else if (thrown != null) {
          d.completeThrowable(thrown);
        } else {
          d.completeWith(r);
        }
      }
    });
  }

  private <U> CompletableFuture<U> handleStage(Executor e,
      final BiFunction<? super T, Throwable, ? extends U> fn) {
    check(fn);
    return uni(e, new Body<U>() {
      @Override
      public void run(Object r, CompletableFuture<U> d) {
        d.completeValue(fn.apply(CompletableFuture.<T>valueOf(r), failure(r)));
      }
    });
  }

  // ---- the factories

  public static <U> CompletableFuture<U> supplyAsync(Supplier<U> supplier) {
    return supplyAsync(supplier, ASYNC_POOL);
  }

  public static <U> CompletableFuture<U> supplyAsync(final Supplier<U> supplier,
      Executor executor) {
    check(supplier);
    Executor e = screen(executor);
    final CompletableFuture<U> d = new CompletableFuture<U>();
    fire(e, new Runnable() {
      @Override
      public void run() {
        try {
          d.completeValue(supplier.get());
        } catch (Throwable ex) {
          d.completeThrowable(ex);
        }
      }
    }, d);
    return d;
  }

  public static CompletableFuture<Void> runAsync(Runnable runnable) {
    return runAsync(runnable, ASYNC_POOL);
  }

  public static CompletableFuture<Void> runAsync(final Runnable runnable, Executor executor) {
    check(runnable);
    Executor e = screen(executor);
    final CompletableFuture<Void> d = new CompletableFuture<Void>();
    fire(e, new Runnable() {
      @Override
      public void run() {
        try {
          runnable.run();
          d.completeValue(null);
        } catch (Throwable ex) {
          d.completeThrowable(ex);
        }
      }
    }, d);
    return d;
  }

  public static <U> CompletableFuture<U> completedFuture(U value) {
    return new CompletableFuture<U>(value == null ? NIL : value);
  }

  /** Completes once every one has; with the first failure among them, in their order. */
  public static CompletableFuture<Void> allOf(final CompletableFuture<?>... cfs) {
    final CompletableFuture<Void> d = new CompletableFuture<Void>();
    if (cfs.length == 0) {
      d.completeValue(null);
      return d;
    }
    for (CompletableFuture<?> cf : cfs) {
      check(cf);
    }
    final AtomicInteger left = new AtomicInteger(cfs.length);
    for (CompletableFuture<?> cf : cfs) {
      cf.whenDone(new Runnable() {
        @Override
        public void run() {
          if (left.decrementAndGet() != 0) {
            return;
          }
          for (CompletableFuture<?> c : cfs) {
            Throwable x = failure(c.result);
            if (x != null) {
              d.completeThrowable(x);
              return;
            }
          }
          d.completeValue(null);
        }
      });
    }
    return d;
  }

  /** Completes as the first of them to complete does. */
  public static CompletableFuture<Object> anyOf(CompletableFuture<?>... cfs) {
    final CompletableFuture<Object> d = new CompletableFuture<Object>();
    for (CompletableFuture<?> cf : cfs) {
      check(cf);
    }
    for (final CompletableFuture<?> cf : cfs) {
      cf.whenDone(new Runnable() {
        @Override
        public void run() {
          d.completeWith(relayed(cf.result));
        }
      });
    }
    return d;
  }

  // ---- the future

  @Override
  public boolean isDone() {
    return result != null;
  }

  private Object waitInterruptibly(boolean timed, long nanos)
      throws InterruptedException, TimeoutException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    long deadline = System.nanoTime() + nanos;
    synchronized (this) {
      while (result == null) {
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
      return result;
    }
  }

  private Object waitUninterruptibly() {
    boolean interrupted = false;
    Object r;
    synchronized (this) {
      while ((r = result) == null) {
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
    return r;
  }

  private static <V> V reportGet(Object r) throws ExecutionException {
    if (r instanceof AltResult) {
      Throwable x = ((AltResult) r).ex;
      if (x == null) {
        return null;
      }
      if (x instanceof CancellationException) {
        throw (CancellationException) x;
      }
      Throwable cause;
      if (x instanceof CompletionException && (cause = x.getCause()) != null) {
        x = cause;
      }
      throw new ExecutionException(x);
    }
    return CompletableFuture.<V>valueOf(r);
  }

  private static <V> V reportJoin(Object r) {
    if (r instanceof AltResult) {
      Throwable x = ((AltResult) r).ex;
      if (x == null) {
        return null;
      }
      if (x instanceof CancellationException) {
        throw (CancellationException) x;
      }
      if (x instanceof CompletionException) {
        throw (CompletionException) x;
      }
      throw new CompletionException(x);
    }
    return CompletableFuture.<V>valueOf(r);
  }

  @Override
  public T get() throws InterruptedException, ExecutionException {
    Object r = result;
    if (r == null) {
      try {
        r = waitInterruptibly(false, 0L);
      } catch (TimeoutException cannotHappen) {
        throw new Error(cannotHappen);
      }
    }
    return CompletableFuture.<T>reportGet(r);
  }

  @Override
  public T get(long timeout, TimeUnit unit)
      throws InterruptedException, ExecutionException, TimeoutException {
    long nanos = unit.toNanos(timeout);
    Object r = result;
    if (r == null) {
      r = waitInterruptibly(true, nanos);
    }
    return CompletableFuture.<T>reportGet(r);
  }

  public T join() {
    Object r = result;
    if (r == null) {
      r = waitUninterruptibly();
    }
    return CompletableFuture.<T>reportJoin(r);
  }

  public T getNow(T valueIfAbsent) {
    Object r = result;
    return r == null ? valueIfAbsent : CompletableFuture.<T>reportJoin(r);
  }

  public boolean complete(T value) {
    return completeValue(value);
  }

  public boolean completeExceptionally(Throwable ex) {
    check(ex);
    return completeWith(new AltResult(ex));
  }

  @Override
  public boolean cancel(boolean mayInterruptIfRunning) {
    boolean cancelled = completeWith(new AltResult(new CancellationException()));
    return cancelled || isCancelled();
  }

  @Override
  public boolean isCancelled() {
    Object r = result;
    return r instanceof AltResult && ((AltResult) r).ex instanceof CancellationException;
  }

  public boolean isCompletedExceptionally() {
    Object r = result;
    return r instanceof AltResult && r != NIL;
  }

  private void obtrude(Object r) {
    ArrayList<Runnable> ready;
    synchronized (this) {
      result = r;
      notifyAll();
      ready = dependents;
      dependents = null;
    }
    runAll(ready);
  }

  public void obtrudeValue(T value) {
    obtrude(value == null ? NIL : value);
  }

  public void obtrudeException(Throwable ex) {
    check(ex);
    obtrude(new AltResult(ex));
  }

  public int getNumberOfDependents() {
    synchronized (this) {
      return dependents == null ? 0 : dependents.size();
    }
  }

  @Override
  public String toString() {
    Object r = result;
    int count = getNumberOfDependents();
    String state;
    if (r == null) {
      state = count == 0 ? "[Not completed]" : "[Not completed, " + count + " dependents]";
    } else if (r instanceof AltResult && ((AltResult) r).ex != null) {
      state = "[Completed exceptionally: " + ((AltResult) r).ex + "]";
    } else {
      state = "[Completed normally]";
    }
    return super.toString() + state;
  }

  @Override
  public CompletableFuture<T> toCompletableFuture() {
    return this;
  }

  @Override
  public CompletableFuture<T> exceptionally(final Function<Throwable, ? extends T> fn) {
    check(fn);
    return uni(null, new Body<T>() {
      @Override
      public void run(Object r, CompletableFuture<T> d) {
        Throwable x = failure(r);
        if (x == null) {
          d.completeWith(r);
        } else {
          d.completeValue(fn.apply(x));
        }
      }
    });
  }

  // ---- the stage methods

  @Override
  public <U> CompletableFuture<U> thenApply(Function<? super T, ? extends U> fn) {
    return applyStage(null, fn);
  }

  @Override
  public <U> CompletableFuture<U> thenApplyAsync(Function<? super T, ? extends U> fn) {
    return applyStage(ASYNC_POOL, fn);
  }

  @Override
  public <U> CompletableFuture<U> thenApplyAsync(Function<? super T, ? extends U> fn,
      Executor executor) {
    return applyStage(screen(executor), fn);
  }

  @Override
  public CompletableFuture<Void> thenAccept(Consumer<? super T> action) {
    return acceptStage(null, action);
  }

  @Override
  public CompletableFuture<Void> thenAcceptAsync(Consumer<? super T> action) {
    return acceptStage(ASYNC_POOL, action);
  }

  @Override
  public CompletableFuture<Void> thenAcceptAsync(Consumer<? super T> action, Executor executor) {
    return acceptStage(screen(executor), action);
  }

  @Override
  public CompletableFuture<Void> thenRun(Runnable action) {
    return runStage(null, action);
  }

  @Override
  public CompletableFuture<Void> thenRunAsync(Runnable action) {
    return runStage(ASYNC_POOL, action);
  }

  @Override
  public CompletableFuture<Void> thenRunAsync(Runnable action, Executor executor) {
    return runStage(screen(executor), action);
  }

  @Override
  public <U, V> CompletableFuture<V> thenCombine(CompletionStage<? extends U> other,
      BiFunction<? super T, ? super U, ? extends V> fn) {
    return combineStage(other, null, fn);
  }

  @Override
  public <U, V> CompletableFuture<V> thenCombineAsync(CompletionStage<? extends U> other,
      BiFunction<? super T, ? super U, ? extends V> fn) {
    return combineStage(other, ASYNC_POOL, fn);
  }

  @Override
  public <U, V> CompletableFuture<V> thenCombineAsync(CompletionStage<? extends U> other,
      BiFunction<? super T, ? super U, ? extends V> fn, Executor executor) {
    return combineStage(other, screen(executor), fn);
  }

  @Override
  public <U> CompletableFuture<Void> thenAcceptBoth(CompletionStage<? extends U> other,
      BiConsumer<? super T, ? super U> action) {
    return acceptBothStage(other, null, action);
  }

  @Override
  public <U> CompletableFuture<Void> thenAcceptBothAsync(CompletionStage<? extends U> other,
      BiConsumer<? super T, ? super U> action) {
    return acceptBothStage(other, ASYNC_POOL, action);
  }

  @Override
  public <U> CompletableFuture<Void> thenAcceptBothAsync(CompletionStage<? extends U> other,
      BiConsumer<? super T, ? super U> action, Executor executor) {
    return acceptBothStage(other, screen(executor), action);
  }

  @Override
  public CompletableFuture<Void> runAfterBoth(CompletionStage<?> other, Runnable action) {
    return runBothStage(other, null, action);
  }

  @Override
  public CompletableFuture<Void> runAfterBothAsync(CompletionStage<?> other, Runnable action) {
    return runBothStage(other, ASYNC_POOL, action);
  }

  @Override
  public CompletableFuture<Void> runAfterBothAsync(CompletionStage<?> other, Runnable action,
      Executor executor) {
    return runBothStage(other, screen(executor), action);
  }

  @Override
  public <U> CompletableFuture<U> applyToEither(CompletionStage<? extends T> other,
      Function<? super T, U> fn) {
    return applyEitherStage(other, null, fn);
  }

  @Override
  public <U> CompletableFuture<U> applyToEitherAsync(CompletionStage<? extends T> other,
      Function<? super T, U> fn) {
    return applyEitherStage(other, ASYNC_POOL, fn);
  }

  @Override
  public <U> CompletableFuture<U> applyToEitherAsync(CompletionStage<? extends T> other,
      Function<? super T, U> fn, Executor executor) {
    return applyEitherStage(other, screen(executor), fn);
  }

  @Override
  public CompletableFuture<Void> acceptEither(CompletionStage<? extends T> other,
      Consumer<? super T> action) {
    return acceptEitherStage(other, null, action);
  }

  @Override
  public CompletableFuture<Void> acceptEitherAsync(CompletionStage<? extends T> other,
      Consumer<? super T> action) {
    return acceptEitherStage(other, ASYNC_POOL, action);
  }

  @Override
  public CompletableFuture<Void> acceptEitherAsync(CompletionStage<? extends T> other,
      Consumer<? super T> action, Executor executor) {
    return acceptEitherStage(other, screen(executor), action);
  }

  @Override
  public CompletableFuture<Void> runAfterEither(CompletionStage<?> other, Runnable action) {
    return runEitherStage(other, null, action);
  }

  @Override
  public CompletableFuture<Void> runAfterEitherAsync(CompletionStage<?> other, Runnable action) {
    return runEitherStage(other, ASYNC_POOL, action);
  }

  @Override
  public CompletableFuture<Void> runAfterEitherAsync(CompletionStage<?> other, Runnable action,
      Executor executor) {
    return runEitherStage(other, screen(executor), action);
  }

  @Override
  public <U> CompletableFuture<U> thenCompose(Function<? super T,
      ? extends CompletionStage<U>> fn) {
    return composeStage(null, fn);
  }

  @Override
  public <U> CompletableFuture<U> thenComposeAsync(Function<? super T,
      ? extends CompletionStage<U>> fn) {
    return composeStage(ASYNC_POOL, fn);
  }

  @Override
  public <U> CompletableFuture<U> thenComposeAsync(Function<? super T,
      ? extends CompletionStage<U>> fn, Executor executor) {
    return composeStage(screen(executor), fn);
  }

  @Override
  public CompletableFuture<T> whenComplete(BiConsumer<? super T, ? super Throwable> action) {
    return whenCompleteStage(null, action);
  }

  @Override
  public CompletableFuture<T> whenCompleteAsync(BiConsumer<? super T, ? super Throwable> action) {
    return whenCompleteStage(ASYNC_POOL, action);
  }

  @Override
  public CompletableFuture<T> whenCompleteAsync(BiConsumer<? super T, ? super Throwable> action,
      Executor executor) {
    return whenCompleteStage(screen(executor), action);
  }

  @Override
  public <U> CompletableFuture<U> handle(BiFunction<? super T, Throwable, ? extends U> fn) {
    return handleStage(null, fn);
  }

  @Override
  public <U> CompletableFuture<U> handleAsync(BiFunction<? super T, Throwable, ? extends U> fn) {
    return handleStage(ASYNC_POOL, fn);
  }

  @Override
  public <U> CompletableFuture<U> handleAsync(BiFunction<? super T, Throwable, ? extends U> fn,
      Executor executor) {
    return handleStage(screen(executor), fn);
  }
}
