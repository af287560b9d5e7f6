package java.util.concurrent;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;

/**
 * An executor service over a pool of worker threads and a queue of waiting tasks. A new task
 * starts a new worker while fewer than the core size run, else waits in the queue, else starts a
 * worker up to the maximum size, else is rejected through the handler. Workers beyond the core
 * size (or any, when core threads may time out) end after waiting the keep-alive time for a task.
 *
 * <p>The run state moves from running to shutdown (no new tasks, the queue drains), stop (the
 * queue is dropped and the workers interrupted), tidying (terminated() runs) and terminated.
 * Run state changes and the worker set are guarded by the main lock; the worker count is an
 * atomic counter. A worker holds its own non-reentrant permit while it runs a task, so that
 * idle workers (those without it) can be told apart and interrupted.
 */
public class ThreadPoolExecutor extends AbstractExecutorService {
  private static final int RUNNING = 0;
  private static final int SHUTDOWN = 1;
  private static final int STOP = 2;
  private static final int TIDYING = 3;
  private static final int TERMINATED = 4;
  private static final int CAPACITY = (1 << 29) - 1;
  private static final String NONZERO_KEEP_ALIVE =
      "Core threads must have nonzero keep alive times";

  private static final RejectedExecutionHandler defaultHandler = new AbortPolicy();

  private final BlockingQueue<Runnable> workQueue;
  private final ReentrantLock mainLock = new ReentrantLock();
  private final Condition termination = mainLock.newCondition();
  private final HashSet<Worker> workers = new HashSet<Worker>();
  private final AtomicInteger workerCount = new AtomicInteger();
  private volatile int runState = RUNNING;
  private int largestPoolSize;
  private long completedTaskCount;
  private volatile ThreadFactory threadFactory;
  private volatile RejectedExecutionHandler handler;
  private volatile long keepAliveTime;
  private volatile boolean allowCoreThreadTimeOut;
  private volatile int corePoolSize;
  private volatile int maximumPoolSize;

  /** A worker thread's state: its first task, its count of tasks, the permit it runs under. */
  private final class Worker implements Runnable {
    final Thread thread;
    Runnable firstTask;
    volatile long completedTasks;
    volatile boolean started;
    final Semaphore running = new Semaphore(1);

    Worker(Runnable firstTask) {
      this.firstTask = firstTask;
      this.thread = getThreadFactory().newThread(this);
    }

    boolean isRunningTask() {
      return running.availablePermits() == 0;
    }

    @Override
    public void run() {
      runWorker(this);
    }
  }

  public ThreadPoolExecutor(int corePoolSize, int maximumPoolSize, long keepAliveTime,
      TimeUnit unit, BlockingQueue<Runnable> workQueue) {
    this(corePoolSize, maximumPoolSize, keepAliveTime, unit, workQueue,
        Executors.defaultThreadFactory(), defaultHandler);
  }

  public ThreadPoolExecutor(int corePoolSize, int maximumPoolSize, long keepAliveTime,
      TimeUnit unit, BlockingQueue<Runnable> workQueue, ThreadFactory threadFactory) {
    this(corePoolSize, maximumPoolSize, keepAliveTime, unit, workQueue, threadFactory,
        defaultHandler);
  }

  public ThreadPoolExecutor(int corePoolSize, int maximumPoolSize, long keepAliveTime,
      TimeUnit unit, BlockingQueue<Runnable> workQueue, RejectedExecutionHandler handler) {
    this(corePoolSize, maximumPoolSize, keepAliveTime, unit, workQueue,
        Executors.defaultThreadFactory(), handler);
  }

  public ThreadPoolExecutor(int corePoolSize, int maximumPoolSize, long keepAliveTime,
      TimeUnit unit, BlockingQueue<Runnable> workQueue, ThreadFactory threadFactory,
      RejectedExecutionHandler handler) {
    if (corePoolSize < 0 || maximumPoolSize <= 0 || maximumPoolSize < corePoolSize
        || keepAliveTime < 0) {
      throw new IllegalArgumentException();
    }
    if (workQueue == null || threadFactory == null || handler == null) {
      throw new NullPointerException();
    }
    this.corePoolSize = corePoolSize;
    this.maximumPoolSize = maximumPoolSize;
    this.workQueue = workQueue;
    this.keepAliveTime = unit.toNanos(keepAliveTime);
    this.threadFactory = threadFactory;
    this.handler = handler;
  }

  // ---- workers

  private boolean addWorker(Runnable firstTask, boolean core) {
    mainLock.lock();
    try {
      int rs = runState;
      if (rs >= SHUTDOWN && !(rs == SHUTDOWN && firstTask == null && !workQueue.isEmpty())) {
        return false;
      }
      for (;;) {
        int wc = workerCount.get();
        if (wc >= CAPACITY || wc >= (core ? corePoolSize : maximumPoolSize)) {
          return false;
        }
        if (workerCount.compareAndSet(wc, wc + 1)) {
          break;
        }
      }
    } finally {
      mainLock.unlock();
    }
    boolean started = false;
    Worker w = null;
    try {
      w = new Worker(firstTask);
      Thread t = w.thread;
      if (t != null) {
        boolean added = false;
        mainLock.lock();
        try {
          int rs = runState;
          if (rs < SHUTDOWN || (rs == SHUTDOWN && firstTask == null)) {
            if (t.isAlive()) {
              throw new IllegalThreadStateException();
            }
            workers.add(w);
            if (workers.size() > largestPoolSize) {
              largestPoolSize = workers.size();
            }
            added = true;
          }
        } finally {
          mainLock.unlock();
        }
        if (added) {
          t.start();
          started = true;
        }
      }
    } finally {
      if (!started) {
        addWorkerFailed(w);
      }
    }
    return started;
  }

  private void addWorkerFailed(Worker w) {
    mainLock.lock();
    try {
      if (w != null) {
        workers.remove(w);
      }
      workerCount.decrementAndGet();
      tryTerminate();
    } finally {
      mainLock.unlock();
    }
  }

  private void processWorkerExit(Worker w, boolean completedAbruptly) {
    if (completedAbruptly) {
      workerCount.decrementAndGet();
    }
    mainLock.lock();
    try {
      completedTaskCount += w.completedTasks;
      workers.remove(w);
    } finally {
      mainLock.unlock();
    }
    tryTerminate();
    if (runState < STOP) {
      if (!completedAbruptly) {
        int min = allowCoreThreadTimeOut ? 0 : corePoolSize;
        if (min == 0 && !workQueue.isEmpty()) {
          min = 1;
        }
        if (workerCount.get() >= min) {
          return;
        }
      }
      addWorker(null, false);
    }
  }

  /** The next task for a worker, or null when the worker is to end (counted out already). */
  private Runnable getTask() {
    boolean timedOut = false;
    for (;;) {
      int rs = runState;
      if (rs >= SHUTDOWN && (rs >= STOP || workQueue.isEmpty())) {
        workerCount.decrementAndGet();
        return null;
      }
      int wc = workerCount.get();
      boolean timed = allowCoreThreadTimeOut || wc > corePoolSize;
      if ((wc > maximumPoolSize || (timed && timedOut)) && (wc > 1 || workQueue.isEmpty())) {
        if (workerCount.compareAndSet(wc, wc - 1)) {
          return null;
        }
        continue;
      }
      try {
        Runnable r = timed ? workQueue.poll(keepAliveTime, TimeUnit.NANOSECONDS)
            : workQueue.take();
        if (r != null) {
          return r;
        }
        timedOut = true;
      } catch (InterruptedException retry) {
        timedOut = false;
      }
    }
  }

  private void runWorker(Worker w) {
    Thread wt = Thread.currentThread();
    Runnable task = w.firstTask;
    w.firstTask = null;
    w.started = true;
    boolean completedAbruptly = true;
    try {
      while (task != null || (task = getTask()) != null) {
        w.running.acquireUninterruptibly();
        // A stopping pool's workers stay interrupted; a running pool's lose a stale interrupt.
        if ((runState >= STOP || (Thread.interrupted() && runState >= STOP))
            && !wt.isInterrupted()) {
          wt.interrupt();
        }
        try {
          beforeExecute(wt, task);
          Throwable thrown = null;
          try {
            task.run();
          } catch (RuntimeException x) {
            thrown = x;
            throw x;
          } catch (Error x) {
            thrown = x;
            throw x;
          } catch (Throwable x) {
            thrown = x;
            throw new Error(x);
          } finally {
            afterExecute(task, thrown);
          }
        } finally {
          task = null;
          w.completedTasks++;
          w.running.release();
        }
      }
      completedAbruptly = false;
    } finally {
      processWorkerExit(w, completedAbruptly);
    }
  }

  private void interruptIdleWorkers(boolean onlyOne) {
    mainLock.lock();
    try {
      for (Worker w : workers) {
        Thread t = w.thread;
        if (!t.isInterrupted() && w.running.tryAcquire()) {
          try {
            t.interrupt();
          } finally {
            w.running.release();
          }
        }
        if (onlyOne) {
          break;
        }
      }
    } finally {
      mainLock.unlock();
    }
  }

  private void interruptWorkers() {
    mainLock.lock();
    try {
      for (Worker w : workers) {
        if (w.started && !w.thread.isInterrupted()) {
          w.thread.interrupt();
        }
      }
    } finally {
      mainLock.unlock();
    }
  }

  final void tryTerminate() {
    for (;;) {
      int rs = runState;
      if (rs == RUNNING || rs >= TIDYING || (rs == SHUTDOWN && !workQueue.isEmpty())) {
        return;
      }
      if (workerCount.get() != 0) {
        interruptIdleWorkers(true);
        return;
      }
      mainLock.lock();
      try {
        if (runState >= TIDYING) {
          return;
        }
        if (workerCount.get() != 0) {
          continue;
        }
        if (!workers.isEmpty()) {
          // Counted out but not yet gone: the last to leave the set comes back here.
          return;
        }
        runState = TIDYING;
        try {
          terminated();
        } finally {
          runState = TERMINATED;
          termination.signalAll();
        }
        return;
      } finally {
        mainLock.unlock();
      }
    }
  }

  private void advanceRunState(int target) {
    if (runState < target) {
      runState = target;
    }
  }

  // ---- the package's hooks for ScheduledThreadPoolExecutor

  final void reject(Runnable command) {
    handler.rejectedExecution(command, this);
  }

  void onShutdown() {}

  final boolean isRunningOrShutdown(boolean shutdownOK) {
    int rs = runState;
    return rs == RUNNING || (rs == SHUTDOWN && shutdownOK);
  }

  final void ensurePrestart() {
    int wc = workerCount.get();
    if (wc < corePoolSize) {
      addWorker(null, true);
    } else if (wc == 0) {
      addWorker(null, false);
    }
  }

  // ---- the service

  @Override
  public void execute(Runnable command) {
    if (command == null) {
      throw new NullPointerException();
    }
    if (workerCount.get() < corePoolSize && addWorker(command, true)) {
      return;
    }
    if (runState == RUNNING && workQueue.offer(command)) {
      if (runState != RUNNING && remove(command)) {
        reject(command);
      } else if (workerCount.get() == 0) {
        addWorker(null, false);
      }
    } else if (!addWorker(command, false)) {
      reject(command);
    }
  }

  @Override
  public void shutdown() {
    mainLock.lock();
    try {
      advanceRunState(SHUTDOWN);
      interruptIdleWorkers(false);
      onShutdown();
    } finally {
      mainLock.unlock();
    }
    tryTerminate();
  }

  @Override
  public List<Runnable> shutdownNow() {
    List<Runnable> tasks;
    mainLock.lock();
    try {
      advanceRunState(STOP);
      interruptWorkers();
      tasks = drainQueue();
    } finally {
      mainLock.unlock();
    }
    tryTerminate();
    return tasks;
  }

  private List<Runnable> drainQueue() {
    BlockingQueue<Runnable> q = workQueue;
    ArrayList<Runnable> list = new ArrayList<Runnable>();
    q.drainTo(list);
    if (!q.isEmpty()) {
      for (Runnable r : q.toArray(new Runnable[0])) {
        if (q.remove(r)) {
          list.add(r);
        }
      }
    }
    return list;
  }

  @Override
  public boolean isShutdown() {
    return runState != RUNNING;
  }

  public boolean isTerminating() {
    int rs = runState;
    return rs != RUNNING && rs < TERMINATED;
  }

  @Override
  public boolean isTerminated() {
    return runState == TERMINATED;
  }

  @Override
  public boolean awaitTermination(long timeout, TimeUnit unit) throws InterruptedException {
    long nanos = unit.toNanos(timeout);
    mainLock.lock();
    try {
      while (runState != TERMINATED) {
        if (nanos <= 0L) {
          return false;
        }
        nanos = termination.awaitNanos(nanos);
      }
      return true;
    } finally {
      mainLock.unlock();
    }
  }

  @Override
  protected void finalize() {
    shutdown();
  }

  public void setThreadFactory(ThreadFactory threadFactory) {
    if (threadFactory == null) {
      throw new NullPointerException();
    }
    this.threadFactory = threadFactory;
  }

  public ThreadFactory getThreadFactory() {
    return threadFactory;
  }

  public void setRejectedExecutionHandler(RejectedExecutionHandler handler) {
    if (handler == null) {
      throw new NullPointerException();
    }
    this.handler = handler;
  }

  public RejectedExecutionHandler getRejectedExecutionHandler() {
    return handler;
  }

  public void setCorePoolSize(int corePoolSize) {
    if (corePoolSize < 0) {
      throw new IllegalArgumentException();
    }
    int delta = corePoolSize - this.corePoolSize;
    this.corePoolSize = corePoolSize;
    if (workerCount.get() > corePoolSize) {
      interruptIdleWorkers(false);
    } else if (delta > 0) {
      int k = Math.min(delta, workQueue.size());
      while (k-- > 0 && addWorker(null, true)) {
        if (workQueue.isEmpty()) {
          break;
        }
      }
    }
  }

  public int getCorePoolSize() {
    return corePoolSize;
  }

  public boolean prestartCoreThread() {
    return workerCount.get() < corePoolSize && addWorker(null, true);
  }

  public int prestartAllCoreThreads() {
    int n = 0;
    while (addWorker(null, true)) {
      ++n;
    }
    return n;
  }

  public boolean allowsCoreThreadTimeOut() {
    return allowCoreThreadTimeOut;
  }

  public void allowCoreThreadTimeOut(boolean value) {
    if (value && keepAliveTime <= 0) {
      throw new IllegalArgumentException(NONZERO_KEEP_ALIVE);
    }
    if (value != allowCoreThreadTimeOut) {
      allowCoreThreadTimeOut = value;
      if (value) {
        interruptIdleWorkers(false);
      }
    }
  }

  public void setMaximumPoolSize(int maximumPoolSize) {
    if (maximumPoolSize <= 0 || maximumPoolSize < corePoolSize) {
      throw new IllegalArgumentException();
    }
    this.maximumPoolSize = maximumPoolSize;
    if (workerCount.get() > maximumPoolSize) {
      interruptIdleWorkers(false);
    }
  }

  public int getMaximumPoolSize() {
    return maximumPoolSize;
  }

  public void setKeepAliveTime(long time, TimeUnit unit) {
    if (time < 0) {
      throw new IllegalArgumentException();
    }
    if (time == 0 && allowsCoreThreadTimeOut()) {
      throw new IllegalArgumentException(NONZERO_KEEP_ALIVE);
    }
    long keepAliveTime = unit.toNanos(time);
    long delta = keepAliveTime - this.keepAliveTime;
    this.keepAliveTime = keepAliveTime;
    if (delta < 0) {
      interruptIdleWorkers(false);
    }
  }

  public long getKeepAliveTime(TimeUnit unit) {
    return unit.convert(keepAliveTime, TimeUnit.NANOSECONDS);
  }

  public BlockingQueue<Runnable> getQueue() {
    return workQueue;
  }

  public boolean remove(Runnable task) {
    boolean removed = workQueue.remove(task);
    tryTerminate();
    return removed;
  }

  public void purge() {
    for (Object r : workQueue.toArray()) {
      if (r instanceof Future<?> && ((Future<?>) r).isCancelled()) {
        workQueue.remove(r);
      }
    }
    tryTerminate();
  }

  public int getPoolSize() {
    mainLock.lock();
    try {
      return runState >= TIDYING ? 0 : workers.size();
    } finally {
      mainLock.unlock();
    }
  }

  public int getActiveCount() {
    mainLock.lock();
    try {
      int n = 0;
      for (Worker w : workers) {
        if (w.isRunningTask()) {
          ++n;
        }
      }
      return n;
    } finally {
      mainLock.unlock();
    }
  }

  public int getLargestPoolSize() {
    mainLock.lock();
    try {
      return largestPoolSize;
    } finally {
      mainLock.unlock();
    }
  }

  public long getTaskCount() {
    mainLock.lock();
    try {
      long n = completedTaskCount;
      for (Worker w : workers) {
        n += w.completedTasks;
        if (w.isRunningTask()) {
          ++n;
        }
      }
      return n + workQueue.size();
    } finally {
      mainLock.unlock();
    }
  }

  public long getCompletedTaskCount() {
    mainLock.lock();
    try {
      long n = completedTaskCount;
      for (Worker w : workers) {
        n += w.completedTasks;
      }
      return n;
    } finally {
      mainLock.unlock();
    }
  }

  @Override
  public String toString() {
    long ncompleted;
    int nworkers;
    int nactive;
    mainLock.lock();
    try {
      ncompleted = completedTaskCount;
      nactive = 0;
      nworkers = workers.size();
      for (Worker w : workers) {
        ncompleted += w.completedTasks;
        if (w.isRunningTask()) {
          ++nactive;
        }
      }
    } finally {
      mainLock.unlock();
    }
    int rs = runState;
    String state = rs == RUNNING ? "Running" : rs == TERMINATED ? "Terminated" : "Shutting down";
    return super.toString() + "[" + state + ", pool size = " + nworkers + ", active threads = "
        + nactive + ", queued tasks = " + workQueue.size() + ", completed tasks = " + ncompleted
        + "]";
  }

  protected void beforeExecute(Thread t, Runnable r) {}

  protected void afterExecute(Runnable r, Throwable t) {}

  protected void terminated() {}

  /** Runs a rejected task in the thread that gave it, unless the pool is shut down. */
  public static class CallerRunsPolicy implements RejectedExecutionHandler {
    public CallerRunsPolicy() {}

    @Override
    public void rejectedExecution(Runnable r, ThreadPoolExecutor e) {
      if (!e.isShutdown()) {
        r.run();
      }
    }
  }

  /** Throws RejectedExecutionException for a rejected task. */
  public static class AbortPolicy implements RejectedExecutionHandler {
    public AbortPolicy() {}

    @Override
    public void rejectedExecution(Runnable r, ThreadPoolExecutor e) {
      throw new RejectedExecutionException("Task " + r.toString() + " rejected from "
          + e.toString());
    }
  }

  /** Drops a rejected task. */
  public static class DiscardPolicy implements RejectedExecutionHandler {
    public DiscardPolicy() {}

    @Override
    public void rejectedExecution(Runnable r, ThreadPoolExecutor e) {}
  }

  /** Drops the oldest queued task and tries the rejected one again, unless shut down. */
  public static class DiscardOldestPolicy implements RejectedExecutionHandler {
    public DiscardOldestPolicy() {}

    @Override
    public void rejectedExecution(Runnable r, ThreadPoolExecutor e) {
      if (!e.isShutdown()) {
        e.getQueue().poll();
        e.execute(r);
      }
    }
  }
}
