package java.util.concurrent;

/**
 * A cancellable computation that is its own task: running it computes the result once, which
 * get then answers. The state and the outcome change under the task's lock, on whose monitor
 * the callers of get wait; done() is called once the state is final.
 */
public class FutureTask<V> implements RunnableFuture<V> {
  private static final int NEW = 0;
  private static final int NORMAL = 2;
  private static final int EXCEPTIONAL = 3;
  private static final int CANCELLED = 4;
  private static final int INTERRUPTED = 6;

  private final Object lock = new Object();
  private int state;
  private Callable<V> callable;
  /** The result, or the exception the computation threw. */
  private Object outcome;
  /** The thread running the computation, while it runs. */
  private Thread runner;

  public FutureTask(Callable<V> callable) {
    if (callable == null) {
      throw new NullPointerException();
    }
    this.callable = callable;
  }

  public FutureTask(Runnable runnable, V result) {
    this.callable = Executors.callable(runnable, result);
  }

  @Override
  public boolean isCancelled() {
    synchronized (lock) {
      return state >= CANCELLED;
    }
  }

  @Override
  public boolean isDone() {
    synchronized (lock) {
      return state != NEW;
    }
  }

  @Override
  public boolean cancel(boolean mayInterruptIfRunning) {
    synchronized (lock) {
      if (state != NEW) {
        return false;
      }
      state = mayInterruptIfRunning ? INTERRUPTED : CANCELLED;
      if (mayInterruptIfRunning && runner != null) {
        runner.interrupt();
      }
    }
    finish();
    return true;
  }

  @SuppressWarnings("unchecked")
  private V report(int s) throws ExecutionException {
    if (s == NORMAL) {
      return (V) outcome;
    }
    if (s >= CANCELLED) {
      throw new CancellationException();
    }
    throw new ExecutionException((Throwable) outcome);
  }

  @Override
  public V get() throws InterruptedException, ExecutionException {
    int s;
    synchronized (lock) {
      while (state == NEW) {
        lock.wait();
      }
      s = state;
    }
    return report(s);
  }

  @Override
  public V get(long timeout, TimeUnit unit)
      throws InterruptedException, ExecutionException, TimeoutException {
    if (unit == null) {
      throw new NullPointerException();
    }
    long nanos = unit.toNanos(timeout);
    int s;
    synchronized (lock) {
      long deadline = System.nanoTime() + nanos;
      while (state == NEW) {
        if (Thread.interrupted()) {
          throw new InterruptedException();
        }
        if (nanos <= 0L) {
          throw new TimeoutException();
        }
        lock.wait(nanos / 1000000L, (int) (nanos % 1000000L));
        nanos = deadline - System.nanoTime();
      }
      s = state;
    }
    return report(s);
  }

  protected void done() {}

  private boolean complete(int s, Object value) {
    synchronized (lock) {
      if (state != NEW) {
        return false;
      }
      outcome = value;
      state = s;
    }
    finish();
    return true;
  }

  protected void set(V v) {
    complete(NORMAL, v);
  }

  protected void setException(Throwable t) {
    complete(EXCEPTIONAL, t);
  }

  private void finish() {
    synchronized (lock) {
      lock.notifyAll();
    }
    done();
    callable = null;
  }

  /** Claims the run: answers the callable when the task is new and nobody runs it. */
  private Callable<V> claim() {
    synchronized (lock) {
      if (state != NEW || runner != null) {
        return null;
      }
      runner = Thread.currentThread();
      return callable;
    }
  }

  /** Ends a run; a cancelling interrupt has been sent by then, as it is sent under the lock. */
  private void release() {
    synchronized (lock) {
      runner = null;
    }
  }

  @Override
  public void run() {
    Callable<V> c = claim();
    if (c == null) {
      return;
    }
    try {
      V result;
      try {
        result = c.call();
      } catch (Throwable ex) {
        setException(ex);
        return;
      }
      set(result);
    } finally {
      release();
    }
  }

  protected boolean runAndReset() {
    Callable<V> c = claim();
    if (c == null) {
      return false;
    }
    try {
      try {
        c.call();
      } catch (Throwable ex) {
        setException(ex);
        return false;
      }
      synchronized (lock) {
        return state == NEW;
      }
    } finally {
      release();
    }
  }

  @Override
  public String toString() {
    String status;
    synchronized (lock) {
      switch (state) {
        case NORMAL:
          status = "[Completed normally]";
          break;
        case EXCEPTIONAL:
          status = "[Completed exceptionally: " + outcome + "]";
          break;
        case NEW:
          Callable<V> c = callable;
          status = c == null ? "[Not completed]" : "[Not completed, task = " + c + "]";
          break;
        default:
          status = "[Cancelled]";
      }
    }
    return super.toString() + status;
  }
}
