import java.security.PrivilegedAction;
import java.security.PrivilegedExceptionAction;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.Callable;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorCompletionService;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.FutureTask;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.RejectedExecutionHandler;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.ScheduledThreadPoolExecutor;
import java.util.concurrent.SynchronousQueue;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.ThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Executors and thread pools: ThreadPoolExecutor's sizes, queueing, the four rejection policies
 * and their texts, hooks, shutdown, shutdownNow and awaitTermination, keep-alive; FutureTask's
 * states; invokeAll and invokeAny; ScheduledThreadPoolExecutor's delays, periods and shutdown
 * policies; every Executors factory; ExecutorCompletionService; then THREADS threads submitting
 * OPS tasks each (arguments; 8 and 2000 by default) under a watchdog that fails the run when
 * nothing moves for 30 s. Only results are printed: no timings, no interleavings.
 */
public class ThreadPools {
  static final AtomicLong PROGRESS = new AtomicLong();

  interface Step {
    Object run() throws Exception;
  }

  static String plain(Object o) {
    return String.valueOf(o).replaceAll("@[0-9a-f]+", "@");
  }

  /**
   * A finished pool's text: java's own pool may still count workers that are leaving after it
   * has terminated, and their tasks then, so neither number is printed.
   */
  static String ended(Object o) {
    return plain(o).replaceAll("pool size = \\d+", "pool size = _")
        .replaceAll("completed tasks = \\d+", "completed tasks = _");
  }

  static void show(String what, Step s) {
    try {
      System.out.println(what + " = " + plain(s.run()));
    } catch (Throwable e) {
      System.out.println(what + " threw " + e.getClass().getName() + ": " + plain(e.getMessage()));
    }
  }

  interface Check {
    boolean holds() throws Exception;
  }

  static void until(Check c) throws Exception {
    while (!c.holds()) {
      Thread.sleep(1);
    }
  }

  /** A named task that waits for a gate, then records that it ran. */
  static final class Named implements Runnable {
    final String name;
    final CountDownLatch gate;
    final List<String> ran;

    Named(String name, CountDownLatch gate, List<String> ran) {
      this.name = name;
      this.gate = gate;
      this.ran = ran;
    }

    public void run() {
      try {
        if (gate != null) {
          gate.await();
        }
        ran.add(name);
      } catch (InterruptedException e) {
        ran.add(name + " interrupted");
      }
    }

    @Override
    public String toString() {
      return name;
    }
  }

  static void constructors() {
    final BlockingQueue<Runnable> q = new LinkedBlockingQueue<Runnable>();
    int[][] sizes = {{-1, 1, 0}, {0, 0, 0}, {2, 1, 0}, {1, 1, -1}, {0, 1, 0}};
    for (final int[] s : sizes) {
      show("pool " + Arrays.toString(s), new Step() {
        public Object run() {
          return new ThreadPoolExecutor(s[0], s[1], s[2], TimeUnit.SECONDS, q);
        }
      });
    }
    show("pool null queue", new Step() {
      public Object run() {
        return new ThreadPoolExecutor(1, 1, 0, TimeUnit.SECONDS, null);
      }
    });
    show("pool null factory", new Step() {
      public Object run() {
        return new ThreadPoolExecutor(1, 1, 0, TimeUnit.SECONDS, q, (ThreadFactory) null);
      }
    });
    show("pool null handler", new Step() {
      public Object run() {
        return new ThreadPoolExecutor(1, 1, 0, TimeUnit.SECONDS, q,
            (RejectedExecutionHandler) null);
      }
    });
    final ThreadPoolExecutor p = new ThreadPoolExecutor(1, 2, 3, TimeUnit.SECONDS, q);
    System.out.println("settings " + p.getCorePoolSize() + " " + p.getMaximumPoolSize() + " "
        + p.getKeepAliveTime(TimeUnit.MILLISECONDS) + " " + p.getKeepAliveTime(TimeUnit.MINUTES)
        + " " + p.allowsCoreThreadTimeOut() + " " + (p.getQueue() == q) + " "
        + p.getRejectedExecutionHandler().getClass().getName() + " " + plain(p));
    show("setMaximumPoolSize(0)", new Step() {
      public Object run() {
        p.setMaximumPoolSize(0);
        return p.getMaximumPoolSize();
      }
    });
    show("setCorePoolSize(-1)", new Step() {
      public Object run() {
        p.setCorePoolSize(-1);
        return p.getCorePoolSize();
      }
    });
    show("setKeepAliveTime(-1)", new Step() {
      public Object run() {
        p.setKeepAliveTime(-1, TimeUnit.SECONDS);
        return p;
      }
    });
    p.setKeepAliveTime(0, TimeUnit.SECONDS);
    show("allowCoreThreadTimeOut with no keep-alive", new Step() {
      public Object run() {
        p.allowCoreThreadTimeOut(true);
        return p.allowsCoreThreadTimeOut();
      }
    });
    p.setKeepAliveTime(5, TimeUnit.MILLISECONDS);
    p.allowCoreThreadTimeOut(true);
    show("setKeepAliveTime(0) when core threads time out", new Step() {
      public Object run() {
        p.setKeepAliveTime(0, TimeUnit.SECONDS);
        return p;
      }
    });
    show("setThreadFactory(null)", new Step() {
      public Object run() {
        p.setThreadFactory(null);
        return p;
      }
    });
    show("execute(null)", new Step() {
      public Object run() {
        p.execute(null);
        return p;
      }
    });
    show("submit(null)", new Step() {
      public Object run() {
        return p.submit((Runnable) null);
      }
    });
    System.out.println("prestart " + p.prestartCoreThread() + " " + p.prestartCoreThread() + " "
        + p.getPoolSize() + " all " + p.prestartAllCoreThreads());
    p.shutdown();
  }

  static void rejections() throws Exception {
    RejectedExecutionHandler[] handlers = {new ThreadPoolExecutor.AbortPolicy(),
        new ThreadPoolExecutor.CallerRunsPolicy(), new ThreadPoolExecutor.DiscardPolicy(),
        new ThreadPoolExecutor.DiscardOldestPolicy()};
    for (RejectedExecutionHandler h : handlers) {
      String n = h.getClass().getSimpleName() + ": ";
      final CountDownLatch gate = new CountDownLatch(1);
      final List<String> ran = Collections.synchronizedList(new ArrayList<String>());
      final ThreadPoolExecutor p = new ThreadPoolExecutor(2, 4, 1, TimeUnit.SECONDS,
          new ArrayBlockingQueue<Runnable>(2), h);
      for (int i = 1; i <= 6; i++) {
        p.execute(new Named("task-" + i, gate, ran));
      }
      until(new Check() {
        public boolean holds() {
          return p.getActiveCount() == 4;
        }
      });
      System.out.println(n + plain(p) + " largest " + p.getLargestPoolSize() + " queue "
          + p.getQueue());
      show(n + "task-7", new Step() {
        public Object run() {
          p.execute(new Named("task-7", null, ran));
          return "accepted";
        }
      });
      System.out.println(n + "queue " + p.getQueue() + " ran " + ran + " tasks "
          + p.getTaskCount());
      gate.countDown();
      p.shutdown();
      System.out.println(n + "awaited " + p.awaitTermination(30, TimeUnit.SECONDS) + " "
          + ended(p) + " " + p.isShutdown() + " " + p.isTerminating() + " " + p.isTerminated()
          + " pool " + p.getPoolSize() + " largest " + p.getLargestPoolSize());
      Collections.sort(ran);
      System.out.println(n + "ran " + ran);
      try {
        p.execute(new Named("late", null, ran));
        System.out.println(n + "after shutdown accepted");
      } catch (java.util.concurrent.RejectedExecutionException e) {
        System.out.println(n + "after shutdown threw " + ended(e.getMessage()));
      }
      PROGRESS.incrementAndGet();
    }
  }

  /** A pool that records its hooks. */
  static final class Hooked extends ThreadPoolExecutor {
    final List<String> events = Collections.synchronizedList(new ArrayList<String>());
    final CountDownLatch ended = new CountDownLatch(1);

    Hooked() {
      super(1, 1, 0, TimeUnit.SECONDS, new LinkedBlockingQueue<Runnable>());
    }

    @Override
    protected void beforeExecute(Thread t, Runnable r) {
      events.add("before " + (t == null ? "?" : t.getName().replaceAll("pool-\\d+", "pool-N"))
          + " " + r.getClass().getSimpleName());
    }

    @Override
    protected void afterExecute(Runnable r, Throwable t) {
      String outcome = "";
      if (t == null && r instanceof Future<?>) {
        try {
          ((Future<?>) r).get();
          outcome = "value";
        } catch (Exception e) {
          outcome = e.getClass().getSimpleName() + ": " + e.getMessage();
        }
      }
      events.add("after " + (t == null ? "ok" : t.toString()) + " " + outcome);
    }

    @Override
    protected void terminated() {
      events.add("terminated");
      ended.countDown();
    }
  }

  static void hooksAndFutures() throws Exception {
    final Hooked p = new Hooked();
    Future<String> a = p.submit(new Callable<String>() {
      public String call() {
        return "called";
      }
    });
    Future<?> b = p.submit(new Runnable() {
      public void run() {
        throw new IllegalStateException("boom");
      }
    });
    Future<Integer> c = p.submit(new Runnable() {
      public void run() {}
    }, 42);
    System.out.println("futures " + a.get() + " " + c.get() + " " + a.isDone() + " "
        + a.isCancelled() + " " + a.cancel(true));
    show("failed get", new Step() {
      Future<?> f;

      Step with(Future<?> f) {
        this.f = f;
        return this;
      }

      public Object run() throws Exception {
        return f.get();
      }
    }.with(b));
    p.shutdown();
    p.ended.await();
    System.out.println("hooks " + p.events);
    // FutureTask on its own: states and texts.
    FutureTask<String> t = new FutureTask<String>(new Callable<String>() {
      public String call() {
        return "v";
      }

      @Override
      public String toString() {
        return "the-callable";
      }
    });
    System.out.println("future task " + plain(t) + " " + t.isDone());
    t.run();
    System.out.println("ran " + plain(t) + " " + t.get() + " " + t.get(0, TimeUnit.SECONDS));
    final FutureTask<String> cancelled = new FutureTask<String>(new Runnable() {
      public void run() {}

      @Override
      public String toString() {
        return "the-runnable";
      }
    }, "r");
    System.out.println("runnable task " + plain(cancelled));
    System.out.println("cancel " + cancelled.cancel(false) + " " + cancelled.cancel(true) + " "
        + cancelled.isCancelled() + " " + cancelled.isDone() + " " + plain(cancelled));
    show("get cancelled", new Step() {
      public Object run() throws Exception {
        return cancelled.get();
      }
    });
    final FutureTask<String> failing = new FutureTask<String>(new Callable<String>() {
      public String call() throws Exception {
        throw new java.io.IOException("disk");
      }
    });
    failing.run();
    System.out.println("failed " + plain(failing));
    show("get failed", new Step() {
      public Object run() throws Exception {
        return failing.get();
      }
    });
    final FutureTask<String> never = new FutureTask<String>(new Callable<String>() {
      public String call() {
        return "x";
      }
    });
    show("get timeout", new Step() {
      public Object run() throws Exception {
        return never.get(2, TimeUnit.MILLISECONDS);
      }
    });
    show("get null unit", new Step() {
      public Object run() throws Exception {
        return never.get(2, null);
      }
    });
    show("FutureTask(null)", new Step() {
      public Object run() {
        return new FutureTask<String>(null);
      }
    });
    // A task cancelled while it runs is interrupted, and its result is dropped.
    final CountDownLatch started = new CountDownLatch(1);
    final FutureTask<String> running = new FutureTask<String>(new Callable<String>() {
      public String call() {
        started.countDown();
        try {
          Thread.sleep(60000);
          return "slept";
        } catch (InterruptedException e) {
          return "interrupted";
        }
      }
    });
    Thread runner = new Thread(running);
    runner.start();
    started.await();
    System.out.println("cancel running " + running.cancel(true) + " " + running.isCancelled());
    runner.join();
    System.out.println("after cancel " + plain(running));
  }

  static Callable<Integer> value(final int v, final boolean fail) {
    return new Callable<Integer>() {
      public Integer call() {
        if (fail) {
          throw new IllegalArgumentException("task " + v);
        }
        return v * v;
      }
    };
  }

  static void invocations() throws Exception {
    final ExecutorService p = Executors.newFixedThreadPool(3);
    List<Callable<Integer>> tasks = new ArrayList<Callable<Integer>>();
    for (int i = 1; i <= 6; i++) {
      tasks.add(value(i, i == 4));
    }
    StringBuilder b = new StringBuilder("invokeAll");
    for (Future<Integer> f : p.invokeAll(tasks)) {
      try {
        b.append(' ').append(f.get());
      } catch (ExecutionException e) {
        b.append(" (").append(e.getCause().getMessage()).append(')');
      }
    }
    System.out.println(b);
    final CountDownLatch never = new CountDownLatch(1);
    List<Callable<Integer>> slow = new ArrayList<Callable<Integer>>();
    slow.add(value(2, false));
    slow.add(new Callable<Integer>() {
      public Integer call() throws Exception {
        never.await();
        return -1;
      }
    });
    b = new StringBuilder("timed invokeAll");
    // The quick task has ample time; the stuck one is cancelled when the time runs out.
    for (Future<Integer> f : p.invokeAll(slow, 500, TimeUnit.MILLISECONDS)) {
      b.append(' ').append(f.isDone()).append('/').append(f.isCancelled());
    }
    System.out.println(b);
    List<Callable<Integer>> oneGood = new ArrayList<Callable<Integer>>();
    for (int i = 1; i <= 4; i++) {
      oneGood.add(value(i, i != 3));
    }
    System.out.println("invokeAny " + p.invokeAny(oneGood) + " timed "
        + p.invokeAny(oneGood, 10, TimeUnit.SECONDS));
    final List<Callable<Integer>> allBad = new ArrayList<Callable<Integer>>();
    allBad.add(value(1, true));
    show("invokeAny all failing", new Step() {
      public Object run() throws Exception {
        return p.invokeAny(allBad);
      }
    });
    show("invokeAny none", new Step() {
      public Object run() throws Exception {
        return p.invokeAny(new ArrayList<Callable<Integer>>());
      }
    });
    final List<Callable<Integer>> stuck = new ArrayList<Callable<Integer>>();
    stuck.add(slow.get(1));
    show("invokeAny timeout", new Step() {
      public Object run() throws Exception {
        return p.invokeAny(stuck, 10, TimeUnit.MILLISECONDS);
      }
    });
    show("invokeAll null", new Step() {
      public Object run() throws Exception {
        return p.invokeAll(null);
      }
    });
    // Completion order: each task waits for its own gate, opened one at a time.
    ExecutorCompletionService<String> ecs = new ExecutorCompletionService<String>(p);
    final CountDownLatch[] gates = {new CountDownLatch(1), new CountDownLatch(1),
        new CountDownLatch(1)};
    final String[] names = {"first", "second", "third"};
    for (int i = 0; i < 3; i++) {
      final int me = i;
      ecs.submit(new Callable<String>() {
        public String call() throws Exception {
          gates[me].await();
          return names[me];
        }
      });
    }
    b = new StringBuilder("completion order");
    for (int i : new int[] {2, 0, 1}) {
      gates[i].countDown();
      b.append(' ').append(ecs.take().get());
    }
    ecs.submit(new Runnable() {
      public void run() {}
    }, "runnable");
    b.append(' ').append(ecs.poll(10, TimeUnit.SECONDS).get()).append(' ').append(ecs.poll());
    System.out.println(b);
    List<Runnable> left = p.shutdownNow();
    System.out.println("shutdownNow left " + left.size() + " awaited "
        + p.awaitTermination(30, TimeUnit.SECONDS));
    // shutdownNow interrupts the running task and hands back the queued ones.
    final ThreadPoolExecutor one = new ThreadPoolExecutor(1, 1, 0, TimeUnit.SECONDS,
        new LinkedBlockingQueue<Runnable>());
    final List<String> ran = Collections.synchronizedList(new ArrayList<String>());
    final CountDownLatch blocked = new CountDownLatch(1);
    one.execute(new Runnable() {
      public void run() {
        blocked.countDown();
        try {
          Thread.sleep(60000);
          ran.add("slept");
        } catch (InterruptedException e) {
          ran.add("interrupted");
        }
      }
    });
    for (int i = 1; i <= 3; i++) {
      one.execute(new Named("queued-" + i, null, ran));
    }
    blocked.await();
    System.out.println("shutdownNow " + one.shutdownNow() + " " + one.isShutdown() + " "
        + one.awaitTermination(30, TimeUnit.SECONDS) + " " + ran + " " + ended(one));
  }

  static void keepAlive() throws Exception {
    final ThreadPoolExecutor p = new ThreadPoolExecutor(0, 2, 20, TimeUnit.MILLISECONDS,
        new SynchronousQueue<Runnable>());
    final CountDownLatch gate = new CountDownLatch(1);
    final List<String> ran = Collections.synchronizedList(new ArrayList<String>());
    p.execute(new Named("a", gate, ran));
    p.execute(new Named("b", gate, ran));
    until(new Check() {
      public boolean holds() {
        return p.getActiveCount() == 2;
      }
    });
    System.out.println("keep-alive pool " + p.getPoolSize() + " active " + p.getActiveCount());
    gate.countDown();
    until(new Check() {
      public boolean holds() {
        return p.getPoolSize() == 0;
      }
    });
    System.out.println("workers past the core size ended; completed " + p.getCompletedTaskCount()
        + " largest " + p.getLargestPoolSize());
    final ThreadPoolExecutor core = new ThreadPoolExecutor(2, 2, 20, TimeUnit.MILLISECONDS,
        new LinkedBlockingQueue<Runnable>());
    System.out.println("core prestarted " + core.prestartAllCoreThreads());
    core.allowCoreThreadTimeOut(true);
    until(new Check() {
      public boolean holds() {
        return core.getPoolSize() == 0;
      }
    });
    System.out.println("core threads timed out; " + plain(core));
    core.execute(new Named("c", null, ran));
    core.setCorePoolSize(1);
    core.setMaximumPoolSize(3);
    core.shutdown();
    boolean ended = core.awaitTermination(30, TimeUnit.SECONDS);
    Collections.sort(ran);
    System.out.println("core " + ended + " " + ran + " "
        + core.getCorePoolSize() + " " + core.getMaximumPoolSize());
    p.shutdown();
    p.awaitTermination(30, TimeUnit.SECONDS);
  }

  static void scheduled() throws Exception {
    ScheduledThreadPoolExecutor s = new ScheduledThreadPoolExecutor(1);
    System.out.println("scheduled " + plain(s) + " " + s.getMaximumPoolSize() + " "
        + s.getKeepAliveTime(TimeUnit.NANOSECONDS) + " "
        + s.getContinueExistingPeriodicTasksAfterShutdownPolicy() + " "
        + s.getExecuteExistingDelayedTasksAfterShutdownPolicy() + " "
        + s.getRemoveOnCancelPolicy());
    final List<String> order = Collections.synchronizedList(new ArrayList<String>());
    // Given in the order of their delays, so that their due times are in that order however
    // slowly this thread runs.
    s.execute(new Named("now", null, order));
    s.schedule(new Named("10ms", null, order), 10, TimeUnit.MILLISECONDS);
    ScheduledFuture<String> mid = s.schedule(new Callable<String>() {
      public String call() {
        order.add("20ms");
        return "callable";
      }
    }, 35, TimeUnit.MILLISECONDS);
    ScheduledFuture<?> late = s.schedule(new Named("30ms", null, order), 60, TimeUnit.MILLISECONDS);
    ScheduledFuture<?> far = s.schedule(new Named("far", null, order), 1, TimeUnit.HOURS);
    long left = far.getDelay(TimeUnit.MINUTES);
    far.cancel(false);
    System.out.println("delays ordered " + (late.compareTo(mid) > 0) + " "
        + (far.compareTo(late) > 0) + " far " + (left >= 59 && left <= 60) + " at most "
        + (late.getDelay(TimeUnit.MILLISECONDS) <= 60) + " periodic "
        + ((java.util.concurrent.RunnableScheduledFuture<?>) late).isPeriodic());
    System.out.println("callable " + mid.get() + " " + late.get());
    System.out.println("order " + order);
    final AtomicInteger rate = new AtomicInteger();
    final CountDownLatch fiveRate = new CountDownLatch(5);
    ScheduledFuture<?> r = s.scheduleAtFixedRate(new Runnable() {
      public void run() {
        rate.incrementAndGet();
        fiveRate.countDown();
      }
    }, 0, 2, TimeUnit.MILLISECONDS);
    final CountDownLatch fiveDelay = new CountDownLatch(5);
    ScheduledFuture<?> d = s.scheduleWithFixedDelay(new Runnable() {
      public void run() {
        fiveDelay.countDown();
      }
    }, 1, 2, TimeUnit.MILLISECONDS);
    boolean both = fiveRate.await(30, TimeUnit.SECONDS) && fiveDelay.await(30, TimeUnit.SECONDS);
    System.out.println("periodic ran five times " + both + " cancel " + r.cancel(false) + " "
        + d.cancel(false) + " " + r.isCancelled() + " " + r.isDone()
        + " periodic " + ((java.util.concurrent.RunnableScheduledFuture<?>) r).isPeriodic());
    final ScheduledThreadPoolExecutor s2 = s;
    show("fixed rate 0", new Step() {
      public Object run() {
        return s2.scheduleAtFixedRate(new Named("x", null, order), 0, 0, TimeUnit.SECONDS);
      }
    });
    show("fixed delay -1", new Step() {
      public Object run() {
        return s2.scheduleWithFixedDelay(new Named("x", null, order), 0, -1, TimeUnit.SECONDS);
      }
    });
    show("schedule null", new Step() {
      public Object run() {
        return s2.schedule((Runnable) null, 1, TimeUnit.SECONDS);
      }
    });
    // A periodic task that throws stops, its future holding the exception.
    final AtomicInteger runs = new AtomicInteger();
    final ScheduledFuture<?> failing = s.scheduleAtFixedRate(new Runnable() {
      public void run() {
        if (runs.incrementAndGet() == 3) {
          throw new IllegalStateException("third run");
        }
      }
    }, 0, 1, TimeUnit.MILLISECONDS);
    show("failing periodic", new Step() {
      public Object run() throws Exception {
        return failing.get(30, TimeUnit.SECONDS);
      }
    });
    System.out.println("failing periodic ran " + runs.get());
    // Cancelling removes the task from the queue only under the remove-on-cancel policy.
    ScheduledFuture<?> kept = s.schedule(new Named("kept", null, order), 1, TimeUnit.HOURS);
    int before = s.getQueue().size();
    kept.cancel(false);
    System.out.println("cancel keeps it queued " + (s.getQueue().size() == before));
    s.purge();
    System.out.println("purged " + s.getQueue().size());
    s.setRemoveOnCancelPolicy(true);
    ScheduledFuture<?> removed = s.schedule(new Named("removed", null, order), 1, TimeUnit.HOURS);
    System.out.println("queued " + s.getQueue().size() + " cancel " + removed.cancel(false)
        + " queued " + s.getQueue().size());
    // At shutdown, delayed tasks still run by default and periodic ones are cancelled.
    ScheduledFuture<?> delayed = s.schedule(new Named("after-shutdown", null, order), 5,
        TimeUnit.MILLISECONDS);
    ScheduledFuture<?> periodic = s.scheduleAtFixedRate(new Named("tick", null,
        new ArrayList<String>()), 1, 1, TimeUnit.HOURS);
    s.shutdown();
    System.out.println("shut down: periodic cancelled " + periodic.isCancelled() + " delayed "
        + delayed.isCancelled() + " terminated " + s.awaitTermination(30, TimeUnit.SECONDS)
        + " ran " + delayed.isDone() + " " + order.contains("after-shutdown"));
    ScheduledThreadPoolExecutor s3 = new ScheduledThreadPoolExecutor(1);
    s3.setExecuteExistingDelayedTasksAfterShutdownPolicy(false);
    ScheduledFuture<?> dropped = s3.schedule(new Named("dropped", null, order), 1, TimeUnit.HOURS);
    s3.shutdown();
    System.out.println("dropped at shutdown " + dropped.isCancelled() + " "
        + s3.awaitTermination(30, TimeUnit.SECONDS) + " queue " + s3.getQueue().size());
    ScheduledThreadPoolExecutor s4 = new ScheduledThreadPoolExecutor(2);
    s4.schedule(new Named("a", null, order), 1, TimeUnit.HOURS);
    s4.schedule(new Named("b", null, order), 2, TimeUnit.HOURS);
    List<Runnable> pending = s4.shutdownNow();
    System.out.println("shutdownNow of scheduled " + pending.size() + " "
        + s4.awaitTermination(30, TimeUnit.SECONDS));
  }

  static void factories() throws Exception {
    final List<String> seen = Collections.synchronizedList(new ArrayList<String>());
    Runnable who = new Runnable() {
      public void run() {
        Thread t = Thread.currentThread();
        seen.add(t.getName() + " " + t.getThreadGroup().getName() + " " + t.getPriority() + " "
            + t.isDaemon());
      }
    };
    ExecutorService fixed = Executors.newFixedThreadPool(2);
    fixed.submit(who).get();
    ExecutorService single = Executors.newSingleThreadExecutor();
    single.submit(who).get();
    single.submit(who).get();
    ExecutorService cached = Executors.newCachedThreadPool();
    cached.submit(who).get();
    ScheduledExecutorService sched = Executors.newScheduledThreadPool(2);
    sched.schedule(who, 1, TimeUnit.MILLISECONDS).get();
    ScheduledExecutorService singleSched = Executors.newSingleThreadScheduledExecutor();
    singleSched.submit(who).get();
    Thread.currentThread().setPriority(7);
    Thread made = Executors.defaultThreadFactory().newThread(who);
    Thread.currentThread().setPriority(Thread.NORM_PRIORITY);
    made.start();
    made.join();
    ThreadFactory privileged = Executors.privilegedThreadFactory();
    Thread p = privileged.newThread(who);
    p.start();
    p.join();
    for (String s : seen) {
      System.out.println("thread " + s);
    }
    // A task's future completes before its worker counts it: wait for the count.
    for (final ExecutorService e : new ExecutorService[] {fixed, cached}) {
      until(new Check() {
        public boolean holds() {
          ThreadPoolExecutor t = (ThreadPoolExecutor) e;
          return t.getCompletedTaskCount() == 1 && t.getActiveCount() == 0;
        }
      });
    }
    System.out.println("kinds " + plain(fixed) + " " + plain(cached) + " "
        + (single instanceof ThreadPoolExecutor) + " "
        + (sched instanceof ScheduledThreadPoolExecutor)
        + " " + (singleSched instanceof ScheduledThreadPoolExecutor) + " "
        + ((ThreadPoolExecutor) cached).getKeepAliveTime(TimeUnit.SECONDS) + " "
        + ((ThreadPoolExecutor) cached).getQueue().getClass().getSimpleName() + " "
        + ((ThreadPoolExecutor) fixed).getQueue().getClass().getSimpleName());
    ExecutorService wrapped = Executors.unconfigurableExecutorService(fixed);
    ScheduledExecutorService wrappedSched = Executors.unconfigurableScheduledExecutorService(sched);
    System.out.println("unconfigurable " + (wrapped instanceof ThreadPoolExecutor) + " "
        + (wrappedSched instanceof ScheduledThreadPoolExecutor) + " "
        + wrapped.submit(value(5, false)).get() + " "
        + wrappedSched.schedule(value(6, false), 1, TimeUnit.MILLISECONDS).get());
    show("unconfigurable null", new Step() {
      public Object run() {
        return Executors.unconfigurableExecutorService(null);
      }
    });
    show("fixed 0", new Step() {
      public Object run() {
        return Executors.newFixedThreadPool(0);
      }
    });
    System.out.println("callables " + Executors.callable(who, "result").call() + " "
        + Executors.callable(who).call() + " "
        + Executors.callable(new PrivilegedAction<String>() {
          public String run() {
            return "action";
          }
        }).call() + " " + Executors.callable(new PrivilegedExceptionAction<String>() {
          public String run() {
            return "exception action";
          }
        }).call() + " " + Executors.privilegedCallable(value(7, false)).call() + " "
        + Executors.privilegedCallableUsingCurrentClassLoader(value(8, false)).call());
    show("privileged callable failing", new Step() {
      public Object run() throws Exception {
        return Executors.privilegedCallable(new Callable<String>() {
          public String call() throws Exception {
            throw new java.io.IOException("io");
          }
        }).call();
      }
    });
    show("callable(null)", new Step() {
      public Object run() {
        return Executors.callable((Runnable) null);
      }
    });
    for (ExecutorService e : new ExecutorService[] {wrapped, single, cached, wrappedSched,
        singleSched}) {
      e.shutdown();
      System.out.println("shut down " + e.awaitTermination(30, TimeUnit.SECONDS) + " "
          + e.isShutdown() + " " + e.isTerminated());
    }
  }

  static void race(int threads, final int ops) throws Exception {
    final ThreadPoolExecutor p = (ThreadPoolExecutor) Executors.newFixedThreadPool(4);
    final AtomicLong sum = new AtomicLong();
    final AtomicLong futuresSum = new AtomicLong();
    Thread[] ts = new Thread[threads];
    for (int i = 0; i < threads; i++) {
      ts[i] = new Thread() {
        public void run() {
          List<Future<Integer>> fs = new ArrayList<Future<Integer>>();
          for (int k = 1; k <= ops; k++) {
            final int v = k;
            if (k % 2 == 0) {
              p.execute(new Runnable() {
                public void run() {
                  sum.addAndGet(v);
                  PROGRESS.incrementAndGet();
                }
              });
            } else {
              fs.add(p.submit(new Callable<Integer>() {
                public Integer call() {
                  PROGRESS.incrementAndGet();
                  return v;
                }
              }));
            }
          }
          try {
            for (Future<Integer> f : fs) {
              futuresSum.addAndGet(f.get());
            }
          } catch (Exception e) {
            System.out.println("failed " + e);
          }
        }
      };
      ts[i].start();
    }
    for (Thread t : ts) {
      t.join();
    }
    p.shutdown();
    boolean ended = p.awaitTermination(60, TimeUnit.SECONDS);
    long evens = 0;
    long odds = 0;
    for (int k = 1; k <= ops; k++) {
      if (k % 2 == 0) {
        evens += k;
      } else {
        odds += k;
      }
    }
    System.out.println("race: " + threads + " submitters, ended " + ended + " executed sum "
        + (sum.get() == evens * threads) + " futures sum "
        + (futuresSum.get() == odds * threads));
    final ExecutorService cached = Executors.newCachedThreadPool();
    List<Callable<Integer>> tasks = new ArrayList<Callable<Integer>>();
    for (int i = 0; i < threads * 4; i++) {
      tasks.add(value(i, false));
    }
    long total = 0;
    for (Future<Integer> f : cached.invokeAll(tasks)) {
      total += f.get();
    }
    cached.shutdown();
    System.out.println("cached invokeAll total " + total + " ended "
        + cached.awaitTermination(60, TimeUnit.SECONDS));
  }

  public static void main(String[] args) throws Exception {
    Thread watchdog = new Thread("watchdog") {
      public void run() {
        long last = -1;
        long still = 0;
        for (;;) {
          try {
            Thread.sleep(1000);
          } catch (InterruptedException e) {
            return;
          }
          long now = PROGRESS.get();
          still = now == last ? still + 1 : 0;
          last = now;
          if (still >= 30) {
            System.out.println("no progress for 30 s: deadlock");
            System.exit(3);
          }
        }
      }
    };
    watchdog.setDaemon(true);
    watchdog.start();
    int threads = args.length > 0 ? Integer.parseInt(args[0]) : 8;
    int ops = args.length > 1 ? Integer.parseInt(args[1]) : 2000;
    if (args.length == 0) {
      factories();
      PROGRESS.incrementAndGet();
      constructors();
      PROGRESS.incrementAndGet();
      rejections();
      hooksAndFutures();
      PROGRESS.incrementAndGet();
      invocations();
      PROGRESS.incrementAndGet();
      keepAlive();
      PROGRESS.incrementAndGet();
      scheduled();
      PROGRESS.incrementAndGet();
    }
    race(threads, ops);
  }
}
