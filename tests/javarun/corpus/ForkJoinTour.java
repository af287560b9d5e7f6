import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.CountedCompleter;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ForkJoinPool;
import java.util.concurrent.ForkJoinTask;
import java.util.concurrent.ForkJoinWorkerThread;
import java.util.concurrent.Future;
import java.util.concurrent.RecursiveAction;
import java.util.concurrent.RecursiveTask;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Fork-join: recursive tasks and actions, counted completers, the task's states and exceptions
 * (copied when reported in another thread), the pool's settings, worker names, managedBlock,
 * shutdown, and the common pool under a fixed parallelism property; then recursive sums and
 * searches over THREADS-wide pools (argument; 4 by default) under a watchdog. Only results are
 * printed.
 */
public class ForkJoinTour {
  static final AtomicLong PROGRESS = new AtomicLong();

  interface Step {
    Object run() throws Exception;
  }

  static String plain(Object o) {
    return String.valueOf(o).replaceAll("@[0-9a-f]+", "@");
  }

  static void show(String what, Step s) {
    try {
      System.out.println(what + " = " + plain(s.run()));
    } catch (Throwable e) {
      System.out.println(what + " threw " + plain(e) + (e.getCause() == null ? ""
          : " cause " + plain(e.getCause())));
    }
  }

  static final class Sum extends RecursiveTask<Long> {
    final long[] a;
    final int lo;
    final int hi;

    Sum(long[] a, int lo, int hi) {
      this.a = a;
      this.lo = lo;
      this.hi = hi;
    }

    @Override
    protected Long compute() {
      if (hi - lo <= 1000) {
        long s = 0;
        for (int i = lo; i < hi; i++) {
          s += a[i];
        }
        PROGRESS.incrementAndGet();
        return s;
      }
      int mid = (lo + hi) >>> 1;
      Sum left = new Sum(a, lo, mid);
      Sum right = new Sum(a, mid, hi);
      left.fork();
      long r = right.compute();
      return left.join() + r;
    }
  }

  static final class Square extends RecursiveAction {
    final long[] a;
    final int lo;
    final int hi;

    Square(long[] a, int lo, int hi) {
      this.a = a;
      this.lo = lo;
      this.hi = hi;
    }

    @Override
    protected void compute() {
      if (hi - lo <= 500) {
        for (int i = lo; i < hi; i++) {
          a[i] = a[i] * a[i];
        }
        return;
      }
      int mid = (lo + hi) >>> 1;
      invokeAll(new Square(a, lo, mid), new Square(a, mid, hi));
    }
  }

  static final class Fib extends RecursiveTask<Integer> {
    final int n;

    Fib(int n) {
      this.n = n;
    }

    @Override
    protected Integer compute() {
      if (n <= 10) {
        int a = 0;
        int b = 1;
        for (int i = 0; i < n; i++) {
          int t = a + b;
          a = b;
          b = t;
        }
        return a;
      }
      Fib f1 = new Fib(n - 1);
      f1.fork();
      Fib f2 = new Fib(n - 2);
      return f2.compute() + f1.join();
    }
  }

  /** Adds a[lo..hi) into a shared total, splitting with completers. */
  static final class AddAll extends CountedCompleter<Void> {
    final long[] a;
    final int lo;
    final int hi;
    final AtomicLong total;

    AddAll(CountedCompleter<?> parent, long[] a, int lo, int hi, AtomicLong total) {
      super(parent);
      this.a = a;
      this.lo = lo;
      this.hi = hi;
      this.total = total;
    }

    @Override
    public void compute() {
      int l = lo;
      int h = hi;
      while (h - l >= 1000) {
        int mid = (l + h) >>> 1;
        addToPendingCount(1);
        new AddAll(this, a, mid, h, total).fork();
        h = mid;
      }
      long s = 0;
      for (int i = l; i < h; i++) {
        s += a[i];
      }
      total.addAndGet(s);
      tryComplete();
    }
  }

  /** A completer that counts the completions it sees and can fail on a chosen leaf. */
  static final class Tree extends CountedCompleter<String> {
    final int depth;
    final int failAt;
    final List<String> log;
    final int id;

    Tree(CountedCompleter<?> parent, int depth, int id, int failAt, List<String> log) {
      super(parent);
      this.depth = depth;
      this.id = id;
      this.failAt = failAt;
      this.log = log;
    }

    @Override
    public void compute() {
      if (depth > 0) {
        setPendingCount(2);
        new Tree(this, depth - 1, id * 2, failAt, log).fork();
        new Tree(this, depth - 1, id * 2 + 1, failAt, log).fork();
        tryComplete();
      } else if (id == failAt) {
        throw new IllegalStateException("leaf " + id);
      } else {
        tryComplete();
      }
    }

    @Override
    public void onCompletion(CountedCompleter<?> caller) {
      synchronized (log) {
        log.add("c" + id);
      }
    }

    @Override
    public boolean onExceptionalCompletion(Throwable ex, CountedCompleter<?> caller) {
      synchronized (log) {
        log.add("x" + id);
      }
      return true;
    }

    @Override
    public String getRawResult() {
      return "tree " + id;
    }
  }

  static void tasks() throws Exception {
    ForkJoinPool pool = new ForkJoinPool(3);
    long[] a = new long[200000];
    for (int i = 0; i < a.length; i++) {
      a[i] = i % 1000;
    }
    System.out.println("sum " + pool.invoke(new Sum(a, 0, a.length)));
    pool.invoke(new Square(a, 0, a.length));
    System.out.println("squares " + pool.invoke(new Sum(a, 0, a.length)));
    System.out.println("fib " + pool.invoke(new Fib(24)) + " " + new Fib(15).invoke());
    AtomicLong total = new AtomicLong();
    pool.invoke(new AddAll(null, a, 0, a.length, total));
    System.out.println("completer total " + total.get());
    List<String> log = new ArrayList<String>();
    Tree ok = new Tree(null, 3, 1, -1, log);
    System.out.println("tree " + pool.invoke(ok) + " completions " + log.size() + " root "
        + log.contains("c1") + " " + ok.isCompletedNormally() + " pending "
        + ok.getPendingCount() + " " + (ok.getRoot() == ok) + " " + ok.getCompleter());
    final List<String> flog = new ArrayList<String>();
    final Tree bad = new Tree(null, 2, 1, 5, flog);
    show("tree failing", new Step() {
      public Object run() {
        return new ForkJoinPool(2).invoke(bad);
      }
    });
    // Which completers on the way up see the failure depends on their timing on java too.
    System.out.println("failure went up " + flog.contains("x5") + " "
        + bad.isCompletedAbnormally());
    // Exceptions: the thread that reports a failure from another gets a copy around it.
    final ForkJoinTask<?> failing = ForkJoinTask.adapt(new Runnable() {
      public void run() {
        throw new IllegalStateException("x");
      }
    });
    pool.execute(failing);
    show("join of a failed task", new Step() {
      public Object run() {
        return failing.join();
      }
    });
    show("get of a failed task", new Step() {
      public Object run() throws Exception {
        return failing.get();
      }
    });
    System.out.println("getException " + failing.getException() + " abnormally "
        + failing.isCompletedAbnormally() + " cancelled " + failing.isCancelled());
    final ForkJoinTask<Object> checked = ForkJoinTask.adapt(new Callable<Object>() {
      public Object call() throws Exception {
        throw new java.io.IOException("io");
      }
    });
    show("invoke of a checked failure", new Step() {
      public Object run() {
        return checked.invoke();
      }
    });
    final ForkJoinTask<Object> own = ForkJoinTask.adapt(new Callable<Object>() {
      public Object call() {
        throw new UnsupportedOperationException("own thread");
      }
    });
    show("invoke in the same thread", new Step() {
      public Object run() {
        return own.invoke();
      }
    });
    ForkJoinTask<String> value = ForkJoinTask.adapt(new Runnable() {
      public void run() {}
    }, "result");
    System.out.println("adapted " + pool.submit(value).get() + " " + value.isDone() + " "
        + value.isCompletedNormally() + " " + value.getRawResult() + " " + value.getException()
        + " " + pool.submit(new Callable<Integer>() {
          public Integer call() {
            return 7;
          }
        }).get(10, TimeUnit.SECONDS));
    final ForkJoinTask<String> cancelled = ForkJoinTask.adapt(new Callable<String>() {
      public String call() {
        return "never";
      }
    });
    System.out.println("cancel " + cancelled.cancel(true) + " " + cancelled.cancel(false) + " "
        + cancelled.isCancelled() + " " + cancelled.isCompletedAbnormally() + " "
        + plain(cancelled.getException()));
    show("join cancelled", new Step() {
      public Object run() {
        return cancelled.join();
      }
    });
    show("get cancelled", new Step() {
      public Object run() throws Exception {
        return cancelled.get();
      }
    });
    cancelled.reinitialize();
    System.out.println("reinitialized " + cancelled.isDone() + " " + cancelled.invoke());
    ForkJoinTask<String> completed = ForkJoinTask.adapt(new Callable<String>() {
      public String call() {
        return "computed";
      }
    });
    completed.complete("given");
    System.out.println("complete " + completed.join() + " " + completed.isCompletedNormally());
    ForkJoinTask<String> failed = ForkJoinTask.adapt(new Callable<String>() {
      public String call() {
        return "computed";
      }
    });
    failed.completeExceptionally(new java.io.IOException("set"));
    System.out.println("completeExceptionally " + failed.getException() + " "
        + failed.isCompletedAbnormally());
    failed.quietlyJoin();
    System.out.println("tags " + failed.getForkJoinTaskTag() + " "
        + failed.setForkJoinTaskTag((short) 5) + " "
        + failed.compareAndSetForkJoinTaskTag((short) 4, (short) 6) + " "
        + failed.compareAndSetForkJoinTaskTag((short) 5, (short) 6) + " "
        + failed.getForkJoinTaskTag());
    Fib[] fibs = {new Fib(12), new Fib(13), new Fib(14)};
    ForkJoinTask.invokeAll(fibs);
    List<Fib> fibList = new ArrayList<Fib>(Arrays.asList(new Fib(5), new Fib(6)));
    ForkJoinTask.invokeAll(fibList);
    System.out.println("invokeAll " + fibs[0].join() + " " + fibs[1].join() + " " + fibs[2].join()
        + " " + fibList.get(0).join() + " " + fibList.get(1).join());
    System.out.println("outside " + ForkJoinTask.inForkJoinPool() + " " + ForkJoinTask.getPool());
    final ForkJoinPool named = new ForkJoinPool(1);
    System.out.println("inside " + named.submit(new Callable<String>() {
      public String call() {
        ForkJoinTask<Integer> f = new Fib(3).fork();
        boolean unforked = f.tryUnfork();
        return ForkJoinTask.inForkJoinPool() + " " + (ForkJoinTask.getPool() == named) + " "
            + unforked + " " + ForkJoinTask.getQueuedTaskCount() + " "
            + Thread.currentThread().getName().replaceAll("Pool-\\d+", "Pool-N") + " "
            + Thread.currentThread().isDaemon() + " "
            + ((ForkJoinWorkerThread) Thread.currentThread()).getPoolIndex();
      }
    }).get());
    pool.shutdown();
    System.out.println("shut down " + pool.isShutdown() + " " + pool.awaitTermination(30,
        TimeUnit.SECONDS) + " " + pool.isTerminated() + " " + pool.isTerminating());
    final ForkJoinPool closed = pool;
    show("submit after shutdown", new Step() {
      public Object run() {
        return closed.submit(new Fib(3));
      }
    });
    named.shutdownNow();
    System.out.println("shutdownNow " + named.awaitTermination(30, TimeUnit.SECONDS));
  }

  static void pools() throws Exception {
    show("pool 0", new Step() {
      public Object run() {
        return new ForkJoinPool(0);
      }
    });
    show("pool null factory", new Step() {
      public Object run() {
        return new ForkJoinPool(2, null, null, false);
      }
    });
    final AtomicInteger made = new AtomicInteger();
    ForkJoinPool.ForkJoinWorkerThreadFactory counting =
        new ForkJoinPool.ForkJoinWorkerThreadFactory() {
          public ForkJoinWorkerThread newThread(ForkJoinPool pool) {
            made.incrementAndGet();
            return new ForkJoinWorkerThread(pool) {
              @Override
              protected void onStart() {
                super.onStart();
              }
            };
          }
        };
    Thread.UncaughtExceptionHandler handler = new Thread.UncaughtExceptionHandler() {
      public void uncaughtException(Thread t, Throwable e) {
        System.out.println("handler got " + e);
      }
    };
    ForkJoinPool async = new ForkJoinPool(2, counting, handler, true);
    System.out.println("async " + async.getAsyncMode() + " " + async.getParallelism() + " "
        + (async.getFactory() == counting) + " " + (async.getUncaughtExceptionHandler() == handler)
        + " " + async.isQuiescent() + " " + async.getQueuedSubmissionCount() + " "
        + async.hasQueuedSubmissions());
    // java's pool may start spare workers for joins that block, beyond the parallelism.
    System.out.println("async fib " + async.invoke(new Fib(20)) + " made workers "
        + (made.get() >= 1));
    // A worker that blocks through managedBlock lets the pool start another for queued work.
    final ForkJoinPool one = new ForkJoinPool(1);
    final CountDownLatch latch = new CountDownLatch(1);
    Future<String> blocked = one.submit(new Callable<String>() {
      public String call() throws Exception {
        ForkJoinPool.managedBlock(new ForkJoinPool.ManagedBlocker() {
          public boolean block() throws InterruptedException {
            latch.await();
            return true;
          }

          public boolean isReleasable() {
            return latch.getCount() == 0;
          }
        });
        return "released";
      }
    });
    Future<String> releaser = one.submit(new Callable<String>() {
      public String call() {
        latch.countDown();
        return "counted down";
      }
    });
    System.out.println("managedBlock " + blocked.get(30, TimeUnit.SECONDS) + " "
        + releaser.get(30, TimeUnit.SECONDS));
    System.out.println("quiescence " + one.awaitQuiescence(30, TimeUnit.SECONDS) + " "
        + one.isQuiescent());
    one.shutdown();
    ExecutorService stealing = Executors.newWorkStealingPool(2);
    System.out.println("work stealing " + (stealing instanceof ForkJoinPool) + " "
        + ((ForkJoinPool) stealing).getAsyncMode() + " "
        + ((ForkJoinPool) stealing).getParallelism()
        + " " + ((ForkJoinPool) stealing).submit(new Fib(16)).get());
    List<Callable<Integer>> cs = new ArrayList<Callable<Integer>>();
    for (int i = 0; i < 5; i++) {
      final int v = i;
      cs.add(new Callable<Integer>() {
        public Integer call() {
          return v * 10;
        }
      });
    }
    StringBuilder b = new StringBuilder("pool invokeAll");
    for (Future<Integer> f : stealing.invokeAll(cs)) {
      b.append(' ').append(f.get());
    }
    System.out.println(b + " invokeAny " + stealing.invokeAny(cs.subList(2, 3)));
    stealing.shutdown();
    System.out.println("work stealing ended " + stealing.awaitTermination(30, TimeUnit.SECONDS));
    ForkJoinPool c = ForkJoinPool.commonPool();
    c.shutdown();
    System.out.println("common " + ForkJoinPool.getCommonPoolParallelism() + " "
        + c.getParallelism() + " " + c.isShutdown() + " " + c.shutdownNow() + " "
        + c.awaitTermination(1, TimeUnit.MILLISECONDS) + " " + c.invoke(new Fib(18)) + " "
        + new Fib(19).fork().join());
  }

  static void race(int threads) throws Exception {
    ForkJoinPool pool = new ForkJoinPool(threads);
    long[] a = new long[1000000];
    long expected = 0;
    for (int i = 0; i < a.length; i++) {
      a[i] = (i * 31L) % 977;
      expected += a[i];
    }
    boolean allEqual = true;
    for (int round = 0; round < 20; round++) {
      allEqual &= pool.invoke(new Sum(a, 0, a.length)) == expected;
      AtomicLong total = new AtomicLong();
      pool.invoke(new AddAll(null, a, 0, a.length, total));
      allEqual &= total.get() == expected;
    }
    final List<Future<Integer>> fs = new ArrayList<Future<Integer>>();
    for (int i = 0; i < threads * 4; i++) {
      fs.add(pool.submit(new Fib(20)));
    }
    long fibs = 0;
    for (Future<Integer> f : fs) {
      fibs += f.get();
    }
    pool.shutdown();
    System.out.println("race: " + threads + " workers, sums equal " + allEqual + " fibs "
        + fibs + " ended " + pool.awaitTermination(60, TimeUnit.SECONDS));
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
    int threads = args.length > 0 ? Integer.parseInt(args[0]) : 4;
    if (args.length == 0) {
      tasks();
      PROGRESS.incrementAndGet();
      pools();
      PROGRESS.incrementAndGet();
    }
    race(threads);
  }
}
