package java.util.concurrent;

import java.util.ArrayList;
import java.util.Collection;
import java.util.Iterator;
import java.util.List;

/**
 * The submit, invokeAny and invokeAll methods of an executor service, over its execute and the
 * tasks newTaskFor makes (FutureTasks by default).
 */
public abstract class AbstractExecutorService implements ExecutorService {
  public AbstractExecutorService() {}

  protected <T> RunnableFuture<T> newTaskFor(Runnable runnable, T value) {
    return new FutureTask<T>(runnable, value);
  }

  protected <T> RunnableFuture<T> newTaskFor(Callable<T> callable) {
    return new FutureTask<T>(callable);
  }

  @Override
  public Future<?> submit(Runnable task) {
    if (task == null) {
      throw new NullPointerException();
    }
    RunnableFuture<Void> f = newTaskFor(task, null);
    execute(f);
    return f;
  }

  @Override
  public <T> Future<T> submit(Runnable task, T result) {
    if (task == null) {
      throw new NullPointerException();
    }
    RunnableFuture<T> f = newTaskFor(task, result);
    execute(f);
    return f;
  }

  @Override
  public <T> Future<T> submit(Callable<T> task) {
    if (task == null) {
      throw new NullPointerException();
    }
    RunnableFuture<T> f = newTaskFor(task);
    execute(f);
    return f;
  }

  /**
   * Submits the tasks one at a time, the next whenever none has completed yet, and answers the
   * first result; the others are cancelled.
   */
  private <T> T doInvokeAny(Collection<? extends Callable<T>> tasks, boolean timed, long nanos)
      throws InterruptedException, ExecutionException, TimeoutException {
    if (tasks == null) {
      throw new NullPointerException();
    }
    int left = tasks.size();
    if (left == 0) {
      throw new IllegalArgumentException();
    }
    List<Future<T>> futures = new ArrayList<Future<T>>(left);
    ExecutorCompletionService<T> ecs = new ExecutorCompletionService<T>(this);
    try {
      ExecutionException ee = null;
      long deadline = timed ? System.nanoTime() + nanos : 0L;
      Iterator<? extends Callable<T>> it = tasks.iterator();
      futures.add(ecs.submit(it.next()));
      --left;
      int active = 1;
      for (;;) {
        Future<T> f = ecs.poll();
        if (f == null) {
          if (left > 0) {
            --left;
            futures.add(ecs.submit(it.next()));
            ++active;
          } else if (active == 0) {
            break;
          } else if (timed) {
            f = ecs.poll(nanos, TimeUnit.NANOSECONDS);
            if (f == null) {
              throw new TimeoutException();
            }
            nanos = deadline - System.nanoTime();
          } else {
            f = ecs.take();
          }
        }
        if (f != null) {
          --active;
          try {
            return f.get();
          } catch (ExecutionException eex) {
            ee = eex;
          } catch (RuntimeException rex) {
            ee = new ExecutionException(rex);
          }
        }
      }
      if (ee == null) {
        ee = new ExecutionException();
      }
      throw ee;
    } finally {
      for (Future<T> f : futures) {
        f.cancel(true);
      }
    }
  }

  @Override
  public <T> T invokeAny(Collection<? extends Callable<T>> tasks)
      throws InterruptedException, ExecutionException {
    try {
      return doInvokeAny(tasks, false, 0L);
    } catch (TimeoutException cannotHappen) {
      throw new Error(cannotHappen);
    }
  }

  @Override
  public <T> T invokeAny(Collection<? extends Callable<T>> tasks, long timeout, TimeUnit unit)
      throws InterruptedException, ExecutionException, TimeoutException {
    return doInvokeAny(tasks, true, unit.toNanos(timeout));
  }

  @Override
  public <T> List<Future<T>> invokeAll(Collection<? extends Callable<T>> tasks)
      throws InterruptedException {
    if (tasks == null) {
      throw new NullPointerException();
    }
    List<Future<T>> futures = new ArrayList<Future<T>>(tasks.size());
    boolean done = false;
    try {
      for (Callable<T> t : tasks) {
        RunnableFuture<T> f = newTaskFor(t);
        futures.add(f);
        execute(f);
      }
      for (Future<T> f : futures) {
        if (!f.isDone()) {
          try {
            f.get();
          } catch (CancellationException ignore) {
            // Its outcome is in its future.
          } catch (ExecutionException ignore) {
            // Its outcome is in its future.
          }
        }
      }
      done = true;
      return futures;
    } finally {
      if (!done) {
        for (Future<T> f : futures) {
          f.cancel(true);
        }
      }
    }
  }

  @Override
  public <T> List<Future<T>> invokeAll(Collection<? extends Callable<T>> tasks, long timeout,
      TimeUnit unit) throws InterruptedException {
    if (tasks == null) {
      throw new NullPointerException();
    }
    long nanos = unit.toNanos(timeout);
    List<Future<T>> futures = new ArrayList<Future<T>>(tasks.size());
    boolean done = false;
    try {
      for (Callable<T> t : tasks) {
        futures.add(newTaskFor(t));
      }
      long deadline = System.nanoTime() + nanos;
      for (Future<T> f : futures) {
        execute((Runnable) f);
        nanos = deadline - System.nanoTime();
        if (nanos <= 0L) {
          return futures;
        }
      }
      for (Future<T> f : futures) {
        if (!f.isDone()) {
          if (nanos <= 0L) {
            return futures;
          }
          try {
            f.get(nanos, TimeUnit.NANOSECONDS);
          } catch (CancellationException ignore) {
            // Its outcome is in its future.
          } catch (ExecutionException ignore) {
            // Its outcome is in its future.
          } catch (TimeoutException toe) {
            return futures;
          }
          nanos = deadline - System.nanoTime();
        }
      }
      done = true;
      return futures;
    } finally {
      if (!done) {
        for (Future<T> f : futures) {
          f.cancel(true);
        }
      }
    }
  }
}
