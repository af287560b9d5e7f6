package java.util.concurrent;

import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * An executor service of worker threads that run ForkJoinTasks. Each worker has a deque of the
 * tasks it forked, which it takes back from the top (from the bottom in async mode) while idle
 * workers steal from the bottom; tasks from other threads wait in a submission queue. Workers
 * are started on demand up to the parallelism, plus one for each worker blocked in managedBlock,
 * and end after a minute without work.
 *
 * <p>The deques, the submission queue and the counts are guarded by the pool's lock, on whose
 * monitor idle workers wait. The common pool is made at class initialization from the
 * properties "java.util.concurrent.ForkJoinPool.common.parallelism", ".threadFactory" and
 * ".exceptionHandler"; shutting it down has no effect.
 */
public class ForkJoinPool extends AbstractExecutorService {
  /** Makes the pool's worker threads. */
  public static interface ForkJoinWorkerThreadFactory {
    ForkJoinWorkerThread newThread(ForkJoinPool pool);
  }

  /** A blocking action a worker runs through managedBlock, so the pool can compensate. */
  public static interface ManagedBlocker {
    boolean block() throws InterruptedException;

    boolean isReleasable();
  }

  static final class DefaultForkJoinWorkerThreadFactory implements ForkJoinWorkerThreadFactory {
    @Override
    public final ForkJoinWorkerThread newThread(ForkJoinPool pool) {
      return new ForkJoinWorkerThread(pool);
    }
  }

  private static final int MAX_CAP = 0x7fff;
  private static final long KEEP_ALIVE_MILLIS = 60000L;
  private static final int RUNNING = 0;
  private static final int SHUTDOWN = 1;
  private static final int STOP = 2;
  private static final int TERMINATED = 3;

  public static final ForkJoinWorkerThreadFactory defaultForkJoinWorkerThreadFactory =
      new DefaultForkJoinWorkerThreadFactory();

  private static final AtomicInteger poolIds = new AtomicInteger();

  static final ForkJoinPool common;
  /** The common pool's parallelism as asked for: 0 when its tasks run in their callers. */
  private static final int commonParallelism;

  static {
    int par = -1;
    ForkJoinWorkerThreadFactory factory = null;
    Thread.UncaughtExceptionHandler handler = null;
    try {
      String pp = System.getProperty("java.util.concurrent.ForkJoinPool.common.parallelism");
      String fp = System.getProperty("java.util.concurrent.ForkJoinPool.common.threadFactory");
      String hp =
          System.getProperty("java.util.concurrent.ForkJoinPool.common.exceptionHandler");
      if (pp != null) {
        par = Integer.parseInt(pp);
      }
      if (fp != null) {
        factory = (ForkJoinWorkerThreadFactory) ClassLoader.getSystemClassLoader().loadClass(fp)
            .newInstance();
      }
      if (hp != null) {
        handler = (Thread.UncaughtExceptionHandler) ClassLoader.getSystemClassLoader()
            .loadClass(hp).newInstance();
      }
    } catch (Exception ignore) {
      // A property that does not parse or load leaves the default.
    }
    if (factory == null) {
      factory = defaultForkJoinWorkerThreadFactory;
    }
    if (par < 0 && (par = Runtime.getRuntime().availableProcessors() - 1) <= 0) {
      par = 1;
    }
    if (par > MAX_CAP) {
      par = MAX_CAP;
    }
    commonParallelism = par;
    common = new ForkJoinPool(par, factory, handler, false, "ForkJoinPool.commonPool-worker-");
  }

  private final Object lock = new Object();
  private final ArrayDeque<ForkJoinTask<?>> submissions = new ArrayDeque<ForkJoinTask<?>>();
  private final ArrayList<ForkJoinWorkerThread> workers = new ArrayList<ForkJoinWorkerThread>();
  private final int parallelism;
  private final boolean asyncMode;
  private final ForkJoinWorkerThreadFactory factory;
  private final Thread.UncaughtExceptionHandler ueh;
  private final String workerNamePrefix;
  private int nextWorkerNumber = 1;
  private int runState = RUNNING;
  /** Workers waiting for work. */
  private int idle;
  /** Workers running a task (not idle). */
  private int active;
  /** Workers blocked in managedBlock, for each of which one more may be started. */
  private int compensation;
  /** Workers being started. */
  private int starting;
  private long stealCount;

  public ForkJoinPool() {
    this(Math.min(MAX_CAP, Runtime.getRuntime().availableProcessors()),
        defaultForkJoinWorkerThreadFactory, null, false);
  }

  public ForkJoinPool(int parallelism) {
    this(parallelism, defaultForkJoinWorkerThreadFactory, null, false);
  }

  public ForkJoinPool(int parallelism, ForkJoinWorkerThreadFactory factory,
      Thread.UncaughtExceptionHandler handler, boolean asyncMode) {
    this(checkParallelism(parallelism), checkFactory(factory), handler, asyncMode,
        "ForkJoinPool-" + poolIds.incrementAndGet() + "-worker-");
  }

  private ForkJoinPool(int parallelism, ForkJoinWorkerThreadFactory factory,
      Thread.UncaughtExceptionHandler handler, boolean asyncMode, String workerNamePrefix) {
    this.parallelism = parallelism;
    this.factory = factory;
    this.ueh = handler;
    this.asyncMode = asyncMode;
    this.workerNamePrefix = workerNamePrefix;
  }

  private static int checkParallelism(int parallelism) {
    if (parallelism <= 0 || parallelism > MAX_CAP) {
      throw new IllegalArgumentException();
    }
    return parallelism;
  }

  private static ForkJoinWorkerThreadFactory checkFactory(ForkJoinWorkerThreadFactory factory) {
    if (factory == null) {
      throw new NullPointerException();
    }
    return factory;
  }

  public static ForkJoinPool commonPool() {
    return common;
  }

  public static int getCommonPoolParallelism() {
    return Math.max(1, commonParallelism);
  }

  // ---- workers

  final void registerWorker(ForkJoinWorkerThread w) {
    w.setDaemon(true);
    if (ueh != null) {
      w.setUncaughtExceptionHandler(ueh);
    }
    synchronized (lock) {
      w.index = workers.size();
      w.setName(workerNamePrefix + nextWorkerNumber++);
      workers.add(w);
    }
  }

  final void deregisterWorker(ForkJoinWorkerThread w, Throwable ex) {
    synchronized (lock) {
      workers.remove(w);
      // Tasks left in its deque go to the submission queue for the others.
      ForkJoinTask<?> t;
      while ((t = w.queue.pollFirst()) != null) {
        submissions.addLast(t);
      }
      if (runState >= STOP) {
        tryTerminateLocked();
      } else if (!submissions.isEmpty()) {
        signalWork();
      }
      lock.notifyAll();
    }
  }

  /** Wakes an idle worker, or starts one when there is room; called under the lock. */
  private void signalWork() {
    if (idle > 0) {
      // Waiters for termination and quiescence share the monitor: wake them all.
      lock.notifyAll();
      return;
    }
    if (runState >= STOP
        || workers.size() + starting >= Math.max(commonParallelismFor(), 0) + compensation) {
      return;
    }
    starting++;
    ForkJoinWorkerThread w = null;
    try {
      w = factory.newThread(this);
    } catch (Throwable ex) {
      w = null;
    } finally {
      starting--;
    }
    if (w != null) {
      w.start();
    }
  }

  private int commonParallelismFor() {
    return this == common ? commonParallelism : parallelism;
  }

  /** The next task for w: its own, then a submission, then one stolen; under the lock. */
  private ForkJoinTask<?> nextTask(ForkJoinWorkerThread w) {
    ForkJoinTask<?> t = asyncMode ? w.queue.pollFirst() : w.queue.pollLast();
    if (t != null) {
      return t;
    }
    t = submissions.pollFirst();
    if (t == null) {
      for (ForkJoinWorkerThread v : workers) {
        if (v != w && (t = v.queue.pollFirst()) != null) {
          break;
        }
      }
    }
    if (t != null) {
      stealCount++;
    }
    return t;
  }

  final void runWorker(ForkJoinWorkerThread w) {
    for (;;) {
      ForkJoinTask<?> t;
      synchronized (lock) {
        for (;;) {
          if (runState >= STOP) {
            return;
          }
          t = nextTask(w);
          if (t != null) {
            active++;
            break;
          }
          if (runState == SHUTDOWN && active == 0) {
            tryTerminateLocked();
            return;
          }
          idle++;
          long start = System.currentTimeMillis();
          try {
            lock.wait(KEEP_ALIVE_MILLIS);
          } catch (InterruptedException ie) {
            // Looks again; a stopping pool ends the worker there.
          } finally {
            idle--;
          }
          if (System.currentTimeMillis() - start >= KEEP_ALIVE_MILLIS && submissions.isEmpty()
              && w.queue.isEmpty()) {
            return;
          }
        }
      }
      try {
        Thread.interrupted();
        t.doExec();
      } finally {
        synchronized (lock) {
          active--;
          if (active == 0) {
            lock.notifyAll();
          }
        }
      }
    }
  }

  private boolean quiescentLocked() {
    if (active > 0 || !submissions.isEmpty()) {
      return false;
    }
    for (ForkJoinWorkerThread v : workers) {
      if (!v.queue.isEmpty()) {
        return false;
      }
    }
    return true;
  }

  private void tryTerminateLocked() {
    if (runState == SHUTDOWN && quiescentLocked()) {
      runState = STOP;
    }
    if (runState == STOP && workers.isEmpty()) {
      runState = TERMINATED;
    }
    lock.notifyAll();
  }

  // ---- queues

  final void push(ForkJoinWorkerThread w, ForkJoinTask<?> task) {
    synchronized (lock) {
      task.home = this;
      w.queue.addLast(task);
      signalWork();
    }
  }

  final void externalPush(ForkJoinTask<?> task) {
    if (task == null) {
      throw new NullPointerException();
    }
    synchronized (lock) {
      if (runState != RUNNING) {
        throw new RejectedExecutionException();
      }
      task.home = this;
      submissions.addLast(task);
      signalWork();
    }
  }

  final boolean tryRemoveSubmission(ForkJoinTask<?> task) {
    synchronized (lock) {
      return submissions.removeLastOccurrence(task);
    }
  }

  final boolean tryUnpush(ForkJoinWorkerThread w, ForkJoinTask<?> task) {
    synchronized (lock) {
      if (w.queue.peekLast() == task) {
        w.queue.pollLast();
        return true;
      }
      return false;
    }
  }

  final int localQueueSize(ForkJoinWorkerThread w) {
    synchronized (lock) {
      return w.queue.size();
    }
  }

  final int surplus(ForkJoinWorkerThread w) {
    synchronized (lock) {
      return Math.max(0, w.queue.size() - idle);
    }
  }

  final ForkJoinTask<?> peekLocal(ForkJoinWorkerThread w) {
    synchronized (lock) {
      return asyncMode ? w.queue.peekFirst() : w.queue.peekLast();
    }
  }

  final ForkJoinTask<?> pollLocal(ForkJoinWorkerThread w) {
    synchronized (lock) {
      return asyncMode ? w.queue.pollFirst() : w.queue.pollLast();
    }
  }

  final ForkJoinTask<?> pollAny(ForkJoinWorkerThread w) {
    synchronized (lock) {
      return nextTask(w);
    }
  }

  /** Removes task from whichever queue holds it; under the lock. */
  private boolean removeQueued(ForkJoinWorkerThread w, ForkJoinTask<?> task) {
    if (w.queue.removeLastOccurrence(task)) {
      return true;
    }
    if (submissions.removeFirstOccurrence(task)) {
      return true;
    }
    for (ForkJoinWorkerThread v : workers) {
      if (v != w && v.queue.removeFirstOccurrence(task)) {
        return true;
      }
    }
    return false;
  }

  /**
   * Waits in worker w for task: runs it when it is still queued, else runs w's own forks, else
   * waits for the thread that runs it.
   */
  final int awaitJoin(ForkJoinWorkerThread w, ForkJoinTask<?> task) {
    for (;;) {
      int s = task.status;
      if (s != 0) {
        return s;
      }
      ForkJoinTask<?> next;
      synchronized (lock) {
        if (removeQueued(w, task)) {
          next = task;
        } else {
          next = w.queue.pollLast();
        }
      }
      if (next != null) {
        next.doExec();
      } else {
        return task.awaitDone();
      }
    }
  }

  final void helpQuiescePool(ForkJoinWorkerThread w) {
    for (;;) {
      ForkJoinTask<?> t;
      synchronized (lock) {
        t = nextTask(w);
        if (t == null) {
          // Quiescent when the others have nothing left to run either.
          if (active <= 1 && submissions.isEmpty()) {
            return;
          }
        }
      }
      if (t != null) {
        t.doExec();
      } else {
        Thread.yield();
      }
    }
  }

  // ---- the service

  public <T> T invoke(ForkJoinTask<T> task) {
    externalPush(task);
    return task.join();
  }

  public void execute(ForkJoinTask<?> task) {
    externalPush(task);
  }

  @Override
  public void execute(Runnable task) {
    if (task == null) {
      throw new NullPointerException();
    }
    ForkJoinTask<?> job = task instanceof ForkJoinTask<?> ? (ForkJoinTask<?>) task
        : new ForkJoinTask.RunnableExecuteAction(task);
    externalPush(job);
  }

  public <T> ForkJoinTask<T> submit(ForkJoinTask<T> task) {
    externalPush(task);
    return task;
  }

  @Override
  public <T> ForkJoinTask<T> submit(Callable<T> task) {
    ForkJoinTask<T> job = new ForkJoinTask.AdaptedCallable<T>(task);
    externalPush(job);
    return job;
  }

  @Override
  public <T> ForkJoinTask<T> submit(Runnable task, T result) {
    ForkJoinTask<T> job = new ForkJoinTask.AdaptedRunnable<T>(task, result);
    externalPush(job);
    return job;
  }

  @Override
  public ForkJoinTask<?> submit(Runnable task) {
    if (task == null) {
      throw new NullPointerException();
    }
    ForkJoinTask<?> job = task instanceof ForkJoinTask<?> ? (ForkJoinTask<?>) task
        : new ForkJoinTask.AdaptedRunnableAction(task);
    externalPush(job);
    return job;
  }

  @Override
  public <T> List<Future<T>> invokeAll(Collection<? extends Callable<T>> tasks) {
    ArrayList<Future<T>> futures = new ArrayList<Future<T>>(tasks.size());
    boolean done = false;
    try {
      for (Callable<T> t : tasks) {
        ForkJoinTask<T> f = new ForkJoinTask.AdaptedCallable<T>(t);
        futures.add(f);
        externalPush(f);
      }
      for (Future<T> f : futures) {
        ((ForkJoinTask<?>) f).quietlyJoin();
      }
      done = true;
      return futures;
    } finally {
      if (!done) {
        for (Future<T> f : futures) {
          f.cancel(false);
        }
      }
    }
  }

  @Override
  protected <T> RunnableFuture<T> newTaskFor(Runnable runnable, T value) {
    return new ForkJoinTask.AdaptedRunnable<T>(runnable, value);
  }

  @Override
  protected <T> RunnableFuture<T> newTaskFor(Callable<T> callable) {
    return new ForkJoinTask.AdaptedCallable<T>(callable);
  }

  public ForkJoinWorkerThreadFactory getFactory() {
    return factory;
  }

  public Thread.UncaughtExceptionHandler getUncaughtExceptionHandler() {
    return ueh;
  }

  public int getParallelism() {
    return Math.max(1, commonParallelismFor());
  }

  public int getPoolSize() {
    synchronized (lock) {
      return workers.size();
    }
  }

  public boolean getAsyncMode() {
    return asyncMode;
  }

  public int getRunningThreadCount() {
    synchronized (lock) {
      return Math.max(0, active - compensation);
    }
  }

  public int getActiveThreadCount() {
    synchronized (lock) {
      return active;
    }
  }

  public boolean isQuiescent() {
    synchronized (lock) {
      return active == 0;
    }
  }

  public long getStealCount() {
    synchronized (lock) {
      return stealCount;
    }
  }

  public long getQueuedTaskCount() {
    synchronized (lock) {
      long n = 0;
      for (ForkJoinWorkerThread v : workers) {
        n += v.queue.size();
      }
      return n;
    }
  }

  public int getQueuedSubmissionCount() {
    synchronized (lock) {
      return submissions.size();
    }
  }

  public boolean hasQueuedSubmissions() {
    synchronized (lock) {
      return !submissions.isEmpty();
    }
  }

  protected ForkJoinTask<?> pollSubmission() {
    synchronized (lock) {
      return submissions.pollFirst();
    }
  }

  protected int drainTasksTo(Collection<? super ForkJoinTask<?>> c) {
    synchronized (lock) {
      int n = 0;
      ForkJoinTask<?> t;
      while ((t = submissions.pollFirst()) != null) {
        c.add(t);
        n++;
      }
      for (ForkJoinWorkerThread v : workers) {
        while ((t = v.queue.pollFirst()) != null) {
          c.add(t);
          n++;
        }
      }
      return n;
    }
  }

  @Override
  public String toString() {
    long qt;
    int qs;
    int size;
    int ac;
    int rc;
    long st;
    int rs;
    synchronized (lock) {
      qt = getQueuedTaskCount();
      qs = submissions.size();
      size = workers.size();
      ac = active;
      rc = Math.max(0, active - compensation);
      st = stealCount;
      rs = runState;
    }
    String level = rs == TERMINATED ? "Terminated" : rs == STOP ? "Terminating"
        : rs == SHUTDOWN ? "Shutting down" : "Running";
    return super.toString() + "[" + level + ", parallelism = " + getParallelism() + ", size = "
        + size + ", active = " + ac + ", running = " + rc + ", steals = " + st + ", tasks = "
        + qt + ", submissions = " + qs + "]";
  }

  @Override
  public void shutdown() {
    if (this == common) {
      return;
    }
    synchronized (lock) {
      if (runState == RUNNING) {
        runState = SHUTDOWN;
      }
      tryTerminateLocked();
      lock.notifyAll();
    }
  }

  @Override
  public List<Runnable> shutdownNow() {
    if (this == common) {
      return Collections.emptyList();
    }
    List<ForkJoinTask<?>> dropped = new ArrayList<ForkJoinTask<?>>();
    synchronized (lock) {
      if (runState < STOP) {
        runState = STOP;
      }
      drainTasksTo(dropped);
      for (ForkJoinWorkerThread v : workers) {
        v.interrupt();
      }
      tryTerminateLocked();
      lock.notifyAll();
    }
    for (ForkJoinTask<?> t : dropped) {
      t.cancel(false);
    }
    return Collections.emptyList();
  }

  @Override
  public boolean isTerminated() {
    synchronized (lock) {
      return runState == TERMINATED;
    }
  }

  public boolean isTerminating() {
    synchronized (lock) {
      return runState == STOP;
    }
  }

  @Override
  public boolean isShutdown() {
    synchronized (lock) {
      return runState != RUNNING;
    }
  }

  @Override
  public boolean awaitTermination(long timeout, TimeUnit unit) throws InterruptedException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    if (this == common) {
      awaitQuiescence(timeout, unit);
      return false;
    }
    long nanos = unit.toNanos(timeout);
    long deadline = System.nanoTime() + nanos;
    synchronized (lock) {
      while (runState != TERMINATED) {
        if (nanos <= 0L) {
          return false;
        }
        lock.wait(Math.max(1L, nanos / 1000000L));
        nanos = deadline - System.nanoTime();
      }
      return true;
    }
  }

  public boolean awaitQuiescence(long timeout, TimeUnit unit) {
    long nanos = unit.toNanos(timeout);
    Thread t = Thread.currentThread();
    if (t instanceof ForkJoinWorkerThread && ((ForkJoinWorkerThread) t).pool == this) {
      helpQuiescePool((ForkJoinWorkerThread) t);
      return true;
    }
    long deadline = System.nanoTime() + nanos;
    for (;;) {
      ForkJoinTask<?> job;
      synchronized (lock) {
        if (quiescentLocked()) {
          return true;
        }
        job = submissions.pollFirst();
        if (job == null) {
          if (nanos <= 0L) {
            return false;
          }
          try {
            lock.wait(Math.max(1L, Math.min(nanos / 1000000L, 10L)));
          } catch (InterruptedException ie) {
            Thread.currentThread().interrupt();
            return false;
          }
        }
      }
      if (job != null) {
        job.doExec();
      }
      nanos = deadline - System.nanoTime();
    }
  }

  /** Counts w's pool one worker short while it blocks, and starts one for the queued work. */
  public static void managedBlock(ManagedBlocker blocker) throws InterruptedException {
    Thread t = Thread.currentThread();
    ForkJoinPool p = t instanceof ForkJoinWorkerThread ? ((ForkJoinWorkerThread) t).pool : null;
    if (p != null) {
      synchronized (p.lock) {
        p.compensation++;
        if (!p.submissions.isEmpty() || p.getQueuedTaskCount() > 0) {
          p.signalWork();
        }
      }
    }
    try {
      while (!blocker.isReleasable()) {
        if (blocker.block()) {
          break;
        }
      }
    } finally {
      if (p != null) {
        synchronized (p.lock) {
          p.compensation--;
        }
      }
    }
  }
}
