package java.util.concurrent;

import java.util.ArrayDeque;

/**
 * A thread of a ForkJoinPool. Its deque holds the tasks it forked: it takes them back from the
 * top, and idle workers of the pool steal them from the bottom. The pool names it, makes it a
 * daemon and gives it the pool's exception handler when it is made.
 */
public class ForkJoinWorkerThread extends Thread {
  final ForkJoinPool pool;
  /** The forked tasks, guarded by the pool's lock; the top is the last. */
  final ArrayDeque<ForkJoinTask<?>> queue = new ArrayDeque<ForkJoinTask<?>>();
  int index;

  protected ForkJoinWorkerThread(ForkJoinPool pool) {
    super("aForkJoinWorkerThread");
    this.pool = pool;
    pool.registerWorker(this);
  }

  public ForkJoinPool getPool() {
    return pool;
  }

  public int getPoolIndex() {
    return index;
  }

  protected void onStart() {}

  protected void onTermination(Throwable exception) {}

  @Override
  public void run() {
    Throwable exception = null;
    try {
      onStart();
      pool.runWorker(this);
    } catch (Throwable ex) {
      exception = ex;
    } finally {
      try {
        onTermination(exception);
      } catch (Throwable ex) {
        if (exception == null) {
          exception = ex;
        }
      } finally {
        pool.deregisterWorker(this, exception);
      }
    }
  }
}
