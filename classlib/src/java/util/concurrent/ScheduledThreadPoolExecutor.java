package java.util.concurrent;

import java.util.AbstractQueue;
import java.util.Collection;
import java.util.Iterator;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;

/**
 * A thread pool that runs tasks after a delay or periodically. Tasks wait in a queue ordered
 * by their trigger time (ties by submission order) that hands out only those that are due; a
 * periodic task puts itself back after each run. The pool keeps its core size of workers.
 */
public class ScheduledThreadPoolExecutor extends ThreadPoolExecutor
    implements ScheduledExecutorService {
  private static final AtomicLong sequencer = new AtomicLong();
  /**
   * Idle workers beyond the core size wait this long for a task. A zero keep-alive (Java 8's)
   * made a pool of core size 0 spin; the pool waits 10 ms, as java 17's does.
   */
  private static final long DEFAULT_KEEPALIVE_MILLIS = 10L;

  private volatile boolean continueExistingPeriodicTasksAfterShutdown;
  private volatile boolean executeExistingDelayedTasksAfterShutdown = true;
  private volatile boolean removeOnCancel;

  private long now() {
    return System.nanoTime();
  }

  /** A delayed or periodic task; a positive period is a fixed rate, a negative one a delay. */
  private class ScheduledFutureTask<V> extends FutureTask<V>
      implements RunnableScheduledFuture<V> {
    private final long sequenceNumber;
    private long time;
    private final long period;
    RunnableScheduledFuture<V> outerTask = this;

    ScheduledFutureTask(Runnable r, V result, long triggerTime, long period) {
      super(r, result);
      this.time = triggerTime;
      this.period = period;
      this.sequenceNumber = sequencer.getAndIncrement();
    }

    ScheduledFutureTask(Callable<V> callable, long triggerTime) {
      super(callable);
      this.time = triggerTime;
      this.period = 0;
      this.sequenceNumber = sequencer.getAndIncrement();
    }

    @Override
    public long getDelay(TimeUnit unit) {
      return unit.convert(time - now(), TimeUnit.NANOSECONDS);
    }

    @Override
    public int compareTo(Delayed other) {
      if (other == this) {
        return 0;
      }
      if (other instanceof ScheduledFutureTask) {
        ScheduledFutureTask<?> x = (ScheduledFutureTask<?>) other;
        long diff = time - x.time;
        if (diff < 0) {
          return -1;
        } else if (diff > 0) {
          return 1;
        }
        return sequenceNumber < x.sequenceNumber ? -1 : 1;
      }
      long diff = getDelay(TimeUnit.NANOSECONDS) - other.getDelay(TimeUnit.NANOSECONDS);
      return diff < 0 ? -1 : diff > 0 ? 1 : 0;
    }

    @Override
    public boolean isPeriodic() {
      return period != 0;
    }

    private void setNextRunTime() {
      long p = period;
      if (p > 0) {
        time += p;
      } else {
        time = triggerTime(-p);
      }
    }

    @Override
    public boolean cancel(boolean mayInterruptIfRunning) {
      boolean cancelled = super.cancel(mayInterruptIfRunning);
      if (cancelled && removeOnCancel) {
        remove(this);
      }
      return cancelled;
    }

    @Override
    public void run() {
      boolean periodic = isPeriodic();
      if (!canRunInCurrentRunState(periodic)) {
        cancel(false);
      } else if (!periodic) {
        super.run();
      } else if (super.runAndReset()) {
        setNextRunTime();
        reExecutePeriodic(outerTask);
      }
    }
  }

  private boolean canRunInCurrentRunState(boolean periodic) {
    return isRunningOrShutdown(periodic ? continueExistingPeriodicTasksAfterShutdown
        : executeExistingDelayedTasksAfterShutdown);
  }

  private void delayedExecute(RunnableScheduledFuture<?> task) {
    if (isShutdown()) {
      reject(task);
    } else {
      super.getQueue().add(task);
      if (isShutdown() && !canRunInCurrentRunState(task.isPeriodic()) && remove(task)) {
        task.cancel(false);
      } else {
        ensurePrestart();
      }
    }
  }

  private void reExecutePeriodic(RunnableScheduledFuture<?> task) {
    if (canRunInCurrentRunState(true)) {
      super.getQueue().add(task);
      if (!canRunInCurrentRunState(true) && remove(task)) {
        task.cancel(false);
      } else {
        ensurePrestart();
      }
    }
  }

  @Override
  void onShutdown() {
    BlockingQueue<Runnable> q = super.getQueue();
    boolean keepDelayed = getExecuteExistingDelayedTasksAfterShutdownPolicy();
    boolean keepPeriodic = getContinueExistingPeriodicTasksAfterShutdownPolicy();
    if (!keepDelayed && !keepPeriodic) {
      for (Object e : q.toArray()) {
        if (e instanceof RunnableScheduledFuture<?>) {
          ((RunnableScheduledFuture<?>) e).cancel(false);
        }
      }
      q.clear();
    } else {
      for (Object e : q.toArray()) {
        if (e instanceof RunnableScheduledFuture) {
          RunnableScheduledFuture<?> t = (RunnableScheduledFuture<?>) e;
          if ((t.isPeriodic() ? !keepPeriodic : !keepDelayed) || t.isCancelled()) {
            if (q.remove(t)) {
              t.cancel(false);
            }
          }
        }
      }
    }
    tryTerminate();
  }

  protected <V> RunnableScheduledFuture<V> decorateTask(Runnable runnable,
      RunnableScheduledFuture<V> task) {
    return task;
  }

  protected <V> RunnableScheduledFuture<V> decorateTask(Callable<V> callable,
      RunnableScheduledFuture<V> task) {
    return task;
  }

  public ScheduledThreadPoolExecutor(int corePoolSize) {
    super(corePoolSize, Integer.MAX_VALUE, DEFAULT_KEEPALIVE_MILLIS, TimeUnit.MILLISECONDS,
        new DelayedWorkQueue());
  }

  public ScheduledThreadPoolExecutor(int corePoolSize, ThreadFactory threadFactory) {
    super(corePoolSize, Integer.MAX_VALUE, DEFAULT_KEEPALIVE_MILLIS, TimeUnit.MILLISECONDS,
        new DelayedWorkQueue(), threadFactory);
  }

  public ScheduledThreadPoolExecutor(int corePoolSize, RejectedExecutionHandler handler) {
    super(corePoolSize, Integer.MAX_VALUE, DEFAULT_KEEPALIVE_MILLIS, TimeUnit.MILLISECONDS,
        new DelayedWorkQueue(), handler);
  }

  public ScheduledThreadPoolExecutor(int corePoolSize, ThreadFactory threadFactory,
      RejectedExecutionHandler handler) {
    super(corePoolSize, Integer.MAX_VALUE, DEFAULT_KEEPALIVE_MILLIS, TimeUnit.MILLISECONDS,
        new DelayedWorkQueue(), threadFactory, handler);
  }

  private long triggerTime(long delay, TimeUnit unit) {
    return triggerTime(unit.toNanos(delay < 0 ? 0 : delay));
  }

  /** Now plus delay, kept within a long's range of the queue's head so that order holds. */
  long triggerTime(long delay) {
    return now() + (delay < (Long.MAX_VALUE >> 1) ? delay : overflowFree(delay));
  }

  private long overflowFree(long delay) {
    Delayed head = (Delayed) super.getQueue().peek();
    if (head != null) {
      long headDelay = head.getDelay(TimeUnit.NANOSECONDS);
      if (headDelay < 0 && (delay - headDelay < 0)) {
        delay = Long.MAX_VALUE + headDelay;
      }
    }
    return delay;
  }

  @Override
  public ScheduledFuture<?> schedule(Runnable command, long delay, TimeUnit unit) {
    if (command == null || unit == null) {
      throw new NullPointerException();
    }
    RunnableScheduledFuture<?> t = decorateTask(command,
        new ScheduledFutureTask<Void>(command, null, triggerTime(delay, unit), 0));
    delayedExecute(t);
    return t;
  }

  @Override
  public <V> ScheduledFuture<V> schedule(Callable<V> callable, long delay, TimeUnit unit) {
    if (callable == null || unit == null) {
      throw new NullPointerException();
    }
    RunnableScheduledFuture<V> t = decorateTask(callable,
        new ScheduledFutureTask<V>(callable, triggerTime(delay, unit)));
    delayedExecute(t);
    return t;
  }

  @Override
  public ScheduledFuture<?> scheduleAtFixedRate(Runnable command, long initialDelay,
      long period, TimeUnit unit) {
    if (command == null || unit == null) {
      throw new NullPointerException();
    }
    if (period <= 0) {
      throw new IllegalArgumentException();
    }
    ScheduledFutureTask<Void> sft = new ScheduledFutureTask<Void>(command, null,
        triggerTime(initialDelay, unit), unit.toNanos(period));
    RunnableScheduledFuture<Void> t = decorateTask(command, sft);
    sft.outerTask = t;
    delayedExecute(t);
    return t;
  }

  @Override
  public ScheduledFuture<?> scheduleWithFixedDelay(Runnable command, long initialDelay,
      long delay, TimeUnit unit) {
    if (command == null || unit == null) {
      throw new NullPointerException();
    }
    if (delay <= 0) {
      throw new IllegalArgumentException();
    }
    ScheduledFutureTask<Void> sft = new ScheduledFutureTask<Void>(command, null,
        triggerTime(initialDelay, unit), unit.toNanos(-delay));
    RunnableScheduledFuture<Void> t = decorateTask(command, sft);
    sft.outerTask = t;
    delayedExecute(t);
    return t;
  }

  @Override
  public void execute(Runnable command) {
    schedule(command, 0, TimeUnit.NANOSECONDS);
  }

  @Override
  public Future<?> submit(Runnable task) {
    return schedule(task, 0, TimeUnit.NANOSECONDS);
  }

  @Override
  public <T> Future<T> submit(Runnable task, T result) {
    return schedule(Executors.callable(task, result), 0, TimeUnit.NANOSECONDS);
  }

  @Override
  public <T> Future<T> submit(Callable<T> task) {
    return schedule(task, 0, TimeUnit.NANOSECONDS);
  }

  public void setContinueExistingPeriodicTasksAfterShutdownPolicy(boolean value) {
    continueExistingPeriodicTasksAfterShutdown = value;
    if (!value && isShutdown()) {
      onShutdown();
    }
  }

  public boolean getContinueExistingPeriodicTasksAfterShutdownPolicy() {
    return continueExistingPeriodicTasksAfterShutdown;
  }

  public void setExecuteExistingDelayedTasksAfterShutdownPolicy(boolean value) {
    executeExistingDelayedTasksAfterShutdown = value;
    if (!value && isShutdown()) {
      onShutdown();
    }
  }

  public boolean getExecuteExistingDelayedTasksAfterShutdownPolicy() {
    return executeExistingDelayedTasksAfterShutdown;
  }

  public void setRemoveOnCancelPolicy(boolean value) {
    removeOnCancel = value;
  }

  public boolean getRemoveOnCancelPolicy() {
    return removeOnCancel;
  }

  @Override
  public void shutdown() {
    super.shutdown();
  }

  @Override
  public List<Runnable> shutdownNow() {
    return super.shutdownNow();
  }

  @Override
  public BlockingQueue<Runnable> getQueue() {
    return super.getQueue();
  }

  /**
   * The pool's queue: a DelayQueue of the scheduled tasks, seen as a queue of runnables. Only
   * RunnableScheduledFutures go in.
   */
  static class DelayedWorkQueue extends AbstractQueue<Runnable>
      implements BlockingQueue<Runnable> {
    private final DelayQueue<RunnableScheduledFuture<?>> tasks =
        new DelayQueue<RunnableScheduledFuture<?>>();

    private static RunnableScheduledFuture<?> task(Runnable r) {
      if (r == null) {
        throw new NullPointerException();
      }
      return (RunnableScheduledFuture<?>) r;
    }

    @Override
    public boolean offer(Runnable r) {
      return tasks.offer(task(r));
    }

    @Override
    public void put(Runnable r) {
      offer(r);
    }

    @Override
    public boolean add(Runnable r) {
      return offer(r);
    }

    @Override
    public boolean offer(Runnable r, long timeout, TimeUnit unit) {
      return offer(r);
    }

    @Override
    public Runnable poll() {
      return tasks.poll();
    }

    @Override
    public Runnable take() throws InterruptedException {
      return tasks.take();
    }

    @Override
    public Runnable poll(long timeout, TimeUnit unit) throws InterruptedException {
      return tasks.poll(timeout, unit);
    }

    @Override
    public Runnable peek() {
      return tasks.peek();
    }

    @Override
    public boolean contains(Object x) {
      return tasks.contains(x);
    }

    @Override
    public boolean remove(Object x) {
      return tasks.remove(x);
    }

    @Override
    public int size() {
      return tasks.size();
    }

    @Override
    public boolean isEmpty() {
      return tasks.isEmpty();
    }

    @Override
    public int remainingCapacity() {
      return Integer.MAX_VALUE;
    }

    @Override
    public void clear() {
      tasks.clear();
    }

    @Override
    public int drainTo(Collection<? super Runnable> c) {
      return drainTo(c, Integer.MAX_VALUE);
    }

    @Override
    public int drainTo(Collection<? super Runnable> c, int maxElements) {
      if (c == null) {
        throw new NullPointerException();
      }
      if (c == this) {
        throw new IllegalArgumentException();
      }
      return tasks.drainTo(c, maxElements);
    }

    @Override
    public Object[] toArray() {
      return tasks.toArray();
    }

    @Override
    public <T> T[] toArray(T[] a) {
      return tasks.toArray(a);
    }

    @Override
    public Iterator<Runnable> iterator() {
      final Iterator<RunnableScheduledFuture<?>> it = tasks.iterator();
      return new Iterator<Runnable>() {
        @Override
        public boolean hasNext() {
          return it.hasNext();
        }

        @Override
        public Runnable next() {
          return it.next();
        }

        @Override
        public void remove() {
          it.remove();
        }
      };
    }
  }
}
