package java.util.concurrent;

import java.security.AccessControlContext;
import java.security.AccessController;
import java.security.PrivilegedAction;
import java.security.PrivilegedActionException;
import java.security.PrivilegedExceptionAction;
import java.util.Collection;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;

/** Factories of executor services, thread factories and callables. */
public class Executors {
  private Executors() {}

  public static ExecutorService newFixedThreadPool(int nThreads) {
    return new ThreadPoolExecutor(nThreads, nThreads, 0L, TimeUnit.MILLISECONDS,
        new LinkedBlockingQueue<Runnable>());
  }

  public static ExecutorService newFixedThreadPool(int nThreads, ThreadFactory threadFactory) {
    return new ThreadPoolExecutor(nThreads, nThreads, 0L, TimeUnit.MILLISECONDS,
        new LinkedBlockingQueue<Runnable>(), threadFactory);
  }

  public static ExecutorService newWorkStealingPool(int parallelism) {
    return new ForkJoinPool(parallelism, ForkJoinPool.defaultForkJoinWorkerThreadFactory, null,
        true);
  }

  public static ExecutorService newWorkStealingPool() {
    return newWorkStealingPool(Runtime.getRuntime().availableProcessors());
  }

  public static ExecutorService newSingleThreadExecutor() {
    return new FinalizableDelegatedExecutorService(new ThreadPoolExecutor(1, 1, 0L,
        TimeUnit.MILLISECONDS, new LinkedBlockingQueue<Runnable>()));
  }

  public static ExecutorService newSingleThreadExecutor(ThreadFactory threadFactory) {
    return new FinalizableDelegatedExecutorService(new ThreadPoolExecutor(1, 1, 0L,
        TimeUnit.MILLISECONDS, new LinkedBlockingQueue<Runnable>(), threadFactory));
  }

  public static ExecutorService newCachedThreadPool() {
    return new ThreadPoolExecutor(0, Integer.MAX_VALUE, 60L, TimeUnit.SECONDS,
        new SynchronousQueue<Runnable>());
  }

  public static ExecutorService newCachedThreadPool(ThreadFactory threadFactory) {
    return new ThreadPoolExecutor(0, Integer.MAX_VALUE, 60L, TimeUnit.SECONDS,
        new SynchronousQueue<Runnable>(), threadFactory);
  }

  public static ScheduledExecutorService newSingleThreadScheduledExecutor() {
    return new DelegatedScheduledExecutorService(new ScheduledThreadPoolExecutor(1));
  }

  public static ScheduledExecutorService newSingleThreadScheduledExecutor(
      ThreadFactory threadFactory) {
    return new DelegatedScheduledExecutorService(
        new ScheduledThreadPoolExecutor(1, threadFactory));
  }

  public static ScheduledExecutorService newScheduledThreadPool(int corePoolSize) {
    return new ScheduledThreadPoolExecutor(corePoolSize);
  }

  public static ScheduledExecutorService newScheduledThreadPool(int corePoolSize,
      ThreadFactory threadFactory) {
    return new ScheduledThreadPoolExecutor(corePoolSize, threadFactory);
  }

  public static ExecutorService unconfigurableExecutorService(ExecutorService executor) {
    if (executor == null) {
      throw new NullPointerException();
    }
    return new DelegatedExecutorService(executor);
  }

  public static ScheduledExecutorService unconfigurableScheduledExecutorService(
      ScheduledExecutorService executor) {
    if (executor == null) {
      throw new NullPointerException();
    }
    return new DelegatedScheduledExecutorService(executor);
  }

  public static ThreadFactory defaultThreadFactory() {
    return new DefaultThreadFactory();
  }

  public static ThreadFactory privilegedThreadFactory() {
    return new PrivilegedThreadFactory();
  }

  public static <T> Callable<T> callable(Runnable task, T result) {
    if (task == null) {
      throw new NullPointerException();
    }
    return new RunnableAdapter<T>(task, result);
  }

  public static Callable<Object> callable(Runnable task) {
    if (task == null) {
      throw new NullPointerException();
    }
    return new RunnableAdapter<Object>(task, null);
  }

  public static Callable<Object> callable(final PrivilegedAction<?> action) {
    if (action == null) {
      throw new NullPointerException();
    }
    return new Callable<Object>() {
      @Override
      public Object call() {
        return action.run();
      }
    };
  }

  public static Callable<Object> callable(final PrivilegedExceptionAction<?> action) {
    if (action == null) {
      throw new NullPointerException();
    }
    return new Callable<Object>() {
      @Override
      public Object call() throws Exception {
        return action.run();
      }
    };
  }

  public static <T> Callable<T> privilegedCallable(Callable<T> callable) {
    if (callable == null) {
      throw new NullPointerException();
    }
    return new PrivilegedCallable<T>(callable, false);
  }

  public static <T> Callable<T> privilegedCallableUsingCurrentClassLoader(Callable<T> callable) {
    if (callable == null) {
      throw new NullPointerException();
    }
    return new PrivilegedCallable<T>(callable, true);
  }

  /** A runnable as a callable that answers a fixed result. */
  static final class RunnableAdapter<T> implements Callable<T> {
    final Runnable task;
    final T result;

    RunnableAdapter(Runnable task, T result) {
      this.task = task;
      this.result = result;
    }

    @Override
    public T call() {
      task.run();
      return result;
    }

    @Override
    public String toString() {
      return super.toString() + "[Wrapped task = " + task + "]";
    }
  }

  /**
   * A callable run in the access control context of its maker, and with the maker's context
   * class loader when asked.
   */
  static final class PrivilegedCallable<T> implements Callable<T> {
    final Callable<T> task;
    final AccessControlContext acc;
    final boolean withLoader;
    final ClassLoader loader;

    PrivilegedCallable(Callable<T> task, boolean withLoader) {
      this.task = task;
      this.acc = AccessController.getContext();
      this.withLoader = withLoader;
      this.loader = withLoader ? Thread.currentThread().getContextClassLoader() : null;
    }

    @Override
    public T call() throws Exception {
      try {
        return AccessController.doPrivileged(new PrivilegedExceptionAction<T>() {
          @Override
          public T run() throws Exception {
            if (!withLoader) {
              return task.call();
            }
            Thread t = Thread.currentThread();
            ClassLoader before = t.getContextClassLoader();
            if (before == loader) {
              return task.call();
            }
            t.setContextClassLoader(loader);
            try {
              return task.call();
            } finally {
              t.setContextClassLoader(before);
            }
          }
        }, acc);
      } catch (PrivilegedActionException e) {
        throw e.getException();
      }
    }

    @Override
    public String toString() {
      return super.toString() + "[Wrapped task = " + task + "]";
    }
  }

  /** Threads "pool-N-thread-M" of the maker's group, not daemons, of normal priority. */
  static class DefaultThreadFactory implements ThreadFactory {
    private static final AtomicInteger poolNumber = new AtomicInteger(1);
    private final ThreadGroup group;
    private final AtomicInteger threadNumber = new AtomicInteger(1);
    private final String namePrefix;

    DefaultThreadFactory() {
      // No security manager is ever installed: the group is the maker's.
      group = Thread.currentThread().getThreadGroup();
      namePrefix = "pool-" + poolNumber.getAndIncrement() + "-thread-";
    }

    @Override
    public Thread newThread(Runnable r) {
      Thread t = new Thread(group, r, namePrefix + threadNumber.getAndIncrement(), 0);
      if (t.isDaemon()) {
        t.setDaemon(false);
      }
      if (t.getPriority() != Thread.NORM_PRIORITY) {
        t.setPriority(Thread.NORM_PRIORITY);
      }
      return t;
    }
  }

  /** Default threads that run in the maker's access control context and class loader. */
  static class PrivilegedThreadFactory extends DefaultThreadFactory {
    private final AccessControlContext acc;
    private final ClassLoader ccl;

    PrivilegedThreadFactory() {
      this.acc = AccessController.getContext();
      this.ccl = Thread.currentThread().getContextClassLoader();
    }

    @Override
    public Thread newThread(final Runnable r) {
      return super.newThread(new Runnable() {
        @Override
        public void run() {
          AccessController.doPrivileged(new PrivilegedAction<Void>() {
            @Override
            public Void run() {
              Thread.currentThread().setContextClassLoader(ccl);
              r.run();
              return null;
            }
          }, acc);
        }
      });
    }
  }

  /** An executor service that shows only the ExecutorService methods of another. */
  static class DelegatedExecutorService extends AbstractExecutorService {
    private final ExecutorService e;

    DelegatedExecutorService(ExecutorService executor) {
      e = executor;
    }

    @Override
    public void execute(Runnable command) {
      e.execute(command);
    }

    @Override
    public void shutdown() {
      e.shutdown();
    }

    @Override
    public List<Runnable> shutdownNow() {
      return e.shutdownNow();
    }

    @Override
    public boolean isShutdown() {
      return e.isShutdown();
    }

    @Override
    public boolean isTerminated() {
      return e.isTerminated();
    }

    @Override
    public boolean awaitTermination(long timeout, TimeUnit unit) throws InterruptedException {
      return e.awaitTermination(timeout, unit);
    }

    @Override
    public Future<?> submit(Runnable task) {
      return e.submit(task);
    }

    @Override
    public <T> Future<T> submit(Callable<T> task) {
      return e.submit(task);
    }

    @Override
    public <T> Future<T> submit(Runnable task, T result) {
      return e.submit(task, result);
    }

    @Override
    public <T> List<Future<T>> invokeAll(Collection<? extends Callable<T>> tasks)
        throws InterruptedException {
      return e.invokeAll(tasks);
    }

    @Override
    public <T> List<Future<T>> invokeAll(Collection<? extends Callable<T>> tasks, long timeout,
        TimeUnit unit) throws InterruptedException {
      return e.invokeAll(tasks, timeout, unit);
    }

    @Override
    public <T> T invokeAny(Collection<? extends Callable<T>> tasks)
        throws InterruptedException, ExecutionException {
      return e.invokeAny(tasks);
    }

    @Override
    public <T> T invokeAny(Collection<? extends Callable<T>> tasks, long timeout, TimeUnit unit)
        throws InterruptedException, ExecutionException, TimeoutException {
      return e.invokeAny(tasks, timeout, unit);
    }
  }

  /** A delegated service that shuts its pool down when it is finalized. */
  static class FinalizableDelegatedExecutorService extends DelegatedExecutorService {
    FinalizableDelegatedExecutorService(ExecutorService executor) {
      super(executor);
    }

    @Override
    protected void finalize() {
      super.shutdown();
    }
  }

  /** A scheduled executor service that shows only its interface's methods. */
  static class DelegatedScheduledExecutorService extends DelegatedExecutorService
      implements ScheduledExecutorService {
    private final ScheduledExecutorService e;

    DelegatedScheduledExecutorService(ScheduledExecutorService executor) {
      super(executor);
      e = executor;
    }

    @Override
    public ScheduledFuture<?> schedule(Runnable command, long delay, TimeUnit unit) {
      return e.schedule(command, delay, unit);
    }

    @Override
    public <V> ScheduledFuture<V> schedule(Callable<V> callable, long delay, TimeUnit unit) {
      return e.schedule(callable, delay, unit);
    }

    @Override
    public ScheduledFuture<?> scheduleAtFixedRate(Runnable command, long initialDelay,
        long period, TimeUnit unit) {
      return e.scheduleAtFixedRate(command, initialDelay, period, unit);
    }

    @Override
    public ScheduledFuture<?> scheduleWithFixedDelay(Runnable command, long initialDelay,
        long delay, TimeUnit unit) {
      return e.scheduleWithFixedDelay(command, initialDelay, delay, unit);
    }
  }
}
