import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CompletionStage;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.Executor;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ForkJoinPool;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.BiConsumer;
import java.util.function.BiFunction;
import java.util.function.Consumer;
import java.util.function.Function;
import java.util.function.Supplier;

/**
 * CompletableFuture and CompletionStage: every stage method in its plain and both Async forms
 * over a completed, a failed and a later-completed source; the texts of join, get and getNow,
 * CompletionException wrapping, cancellation, obtrude*, toString and the order of dependents;
 * allOf and anyOf; the default executor (argument "default": prints whether async work ran on
 * the common pool); then graphs of THREADS-wide tasks (argument; 8 by default) under a watchdog.
 */
public class CompletableFutures {
  static final AtomicLong PROGRESS = new AtomicLong();
  static ExecutorService pool;

  static String plain(Object o) {
    return String.valueOf(o).replaceAll("@[0-9a-f]+", "@");
  }

  /** The outcome of a stage as join reports it. */
  static String outcome(CompletableFuture<?> f) {
    try {
      return "= " + plain(f.join());
    } catch (Throwable e) {
      return "threw " + plain(e) + (e.getCause() == null ? "" : " / " + plain(e.getCause()));
    }
  }

  static CompletableFuture<String> source(String kind) {
    if (kind.equals("done")) {
      return CompletableFuture.completedFuture("v");
    }
    CompletableFuture<String> f = new CompletableFuture<String>();
    if (kind.equals("failed")) {
      f.completeExceptionally(new IllegalStateException("src"));
    }
    return f;
  }

  static void settle(CompletableFuture<String> f, String kind) {
    if (kind.equals("later")) {
      f.complete("w");
    }
  }

  static final Function<String, String> UPPER = new Function<String, String>() {
    public String apply(String s) {
      return s.toUpperCase() + "!";
    }
  };
  static final Function<String, String> THROWS = new Function<String, String>() {
    public String apply(String s) {
      throw new UnsupportedOperationException("fn");
    }
  };

  interface Stage {
    CompletableFuture<?> make(CompletableFuture<String> src, CompletableFuture<String> other,
        int form);
  }

  static final List<String> SEEN = Collections.synchronizedList(new ArrayList<String>());

  static void table(String name, Stage s) throws Exception {
    String[] kinds = {"done", "failed", "later"};
    StringBuilder b = new StringBuilder(name);
    for (String kind : kinds) {
      for (int form = 0; form < 3; form++) {
        CompletableFuture<String> src = source(kind);
        CompletableFuture<String> other = CompletableFuture.completedFuture("o");
        CompletableFuture<?> d = s.make(src, other, form);
        settle(src, kind);
        b.append("\n  ").append(kind).append('/').append(form).append(' ').append(outcome(d));
      }
    }
    System.out.println(b);
    PROGRESS.incrementAndGet();
  }

  static void stages() throws Exception {
    final Executor e = pool;
    table("thenApply", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.thenApply(UPPER) : form == 1 ? f.thenApplyAsync(UPPER)
            : f.thenApplyAsync(UPPER, e);
      }
    });
    table("thenApply throwing", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.thenApply(THROWS) : form == 1 ? f.thenApplyAsync(THROWS)
            : f.thenApplyAsync(THROWS, e);
      }
    });
    final Consumer<String> keep = new Consumer<String>() {
      public void accept(String s) {
        SEEN.add(s);
      }
    };
    table("thenAccept", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.thenAccept(keep) : form == 1 ? f.thenAcceptAsync(keep)
            : f.thenAcceptAsync(keep, e);
      }
    });
    final Runnable run = new Runnable() {
      public void run() {
        SEEN.add("run");
      }
    };
    table("thenRun", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.thenRun(run) : form == 1 ? f.thenRunAsync(run)
            : f.thenRunAsync(run, e);
      }
    });
    final BiFunction<String, String, String> join2 = new BiFunction<String, String, String>() {
      public String apply(String a, String b) {
        return a + "+" + b;
      }
    };
    table("thenCombine", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.thenCombine(o, join2) : form == 1 ? o.thenCombineAsync(f, join2)
            : f.thenCombineAsync(o, join2, e);
      }
    });
    final BiConsumer<String, String> both = new BiConsumer<String, String>() {
      public void accept(String a, String b) {
        SEEN.add(a + b);
      }
    };
    table("thenAcceptBoth", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.thenAcceptBoth(o, both) : form == 1 ? f.thenAcceptBothAsync(o, both)
            : f.thenAcceptBothAsync(o, both, e);
      }
    });
    table("runAfterBoth", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.runAfterBoth(o, run) : form == 1 ? f.runAfterBothAsync(o, run)
            : f.runAfterBothAsync(o, run, e);
      }
    });
    // Either of a source and a future that never completes: the source decides.
    table("applyToEither", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        CompletableFuture<String> never = new CompletableFuture<String>();
        return form == 0 ? f.applyToEither(never, UPPER)
            : form == 1 ? never.applyToEitherAsync(f, UPPER)
            : f.applyToEitherAsync(never, UPPER, e);
      }
    });
    table("acceptEither", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        CompletableFuture<String> never = new CompletableFuture<String>();
        return form == 0 ? f.acceptEither(never, keep)
            : form == 1 ? f.acceptEitherAsync(never, keep)
            : f.acceptEitherAsync(never, keep, e);
      }
    });
    table("runAfterEither", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        CompletableFuture<String> never = new CompletableFuture<String>();
        return form == 0 ? f.runAfterEither(never, run) : form == 1
            ? f.runAfterEitherAsync(never, run) : f.runAfterEitherAsync(never, run, e);
      }
    });
    final Function<String, CompletionStage<String>> compose =
        new Function<String, CompletionStage<String>>() {
          public CompletionStage<String> apply(String s) {
            return s.equals("w") ? CompletableFuture.supplyAsync(new Supplier<String>() {
              public String get() {
                throw new IllegalArgumentException("inner");
              }
            }, e) : CompletableFuture.completedFuture(s + s);
          }
        };
    table("thenCompose", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.thenCompose(compose) : form == 1 ? f.thenComposeAsync(compose)
            : f.thenComposeAsync(compose, e);
      }
    });
    final BiConsumer<String, Throwable> watch = new BiConsumer<String, Throwable>() {
      public void accept(String v, Throwable t) {
        SEEN.add(v + " " + t);
        if ("w".equals(v)) {
          throw new IllegalStateException("watcher");
        }
      }
    };
    table("whenComplete", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.whenComplete(watch) : form == 1 ? f.whenCompleteAsync(watch)
            : f.whenCompleteAsync(watch, e);
      }
    });
    final BiFunction<String, Throwable, String> handler =
        new BiFunction<String, Throwable, String>() {
      public String apply(String v, Throwable t) {
        return "handled " + v + " " + t;
      }
    };
    table("handle", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.handle(handler) : form == 1 ? f.handleAsync(handler)
            : f.handleAsync(handler, e);
      }
    });
    final Function<Throwable, String> recover = new Function<Throwable, String>() {
      public String apply(Throwable t) {
        return "recovered " + t;
      }
    };
    table("exceptionally", new Stage() {
      public CompletableFuture<?> make(CompletableFuture<String> f, CompletableFuture<String> o,
          int form) {
        return form == 0 ? f.exceptionally(recover)
            : f.thenApply(UPPER).exceptionally(recover);
      }
    });
    Collections.sort(SEEN);
    System.out.println("seen " + SEEN);
  }

  static void futures() throws Exception {
    CompletableFuture<String> f = new CompletableFuture<String>();
    final List<String> order = new ArrayList<String>();
    for (final String n : new String[] {"one", "two", "three"}) {
      f.thenAccept(new Consumer<String>() {
        public void accept(String s) {
          order.add(n);
        }
      });
    }
    System.out.println("pending " + plain(f) + " " + f.getNumberOfDependents() + " "
        + f.getNow("absent") + " " + f.isDone());
    System.out.println("complete " + f.complete("x") + " " + f.complete("y") + " order " + order
        + " " + plain(f) + " " + f.getNow("absent") + " " + f.get() + " "
        + f.get(1, TimeUnit.SECONDS));
    CompletableFuture<String> g = new CompletableFuture<String>();
    System.out.println("fail " + g.completeExceptionally(new IllegalStateException("bad")) + " "
        + plain(g) + " " + g.isCompletedExceptionally() + " " + g.isCancelled());
    for (CompletableFuture<?> h : new CompletableFuture<?>[] {g, g.thenApply(UPPER)}) {
      System.out.println("  join " + outcome(h));
      try {
        h.get();
      } catch (Exception e) {
        System.out.println("  get threw " + e + " / " + e.getCause());
      }
      try {
        h.getNow(null);
      } catch (Exception e) {
        System.out.println("  getNow threw " + e);
      }
    }
    CompletableFuture<String> c = new CompletableFuture<String>();
    System.out.println("cancel " + c.cancel(true) + " " + c.cancel(false) + " " + c.isCancelled()
        + " " + c.isCompletedExceptionally() + " " + c.isDone() + " " + plain(c) + " "
        + outcome(c) + " " + outcome(c.thenApply(UPPER)));
    try {
      c.get();
    } catch (Exception e) {
      System.out.println("  get threw " + e);
    }
    try {
      new CompletableFuture<String>().get(2, TimeUnit.MILLISECONDS);
    } catch (Exception e) {
      System.out.println("timed get threw " + e);
    }
    f.obtrudeValue("forced");
    g.obtrudeValue(null);
    System.out.println("obtruded " + f.join() + " " + g.join() + " "
        + g.isCompletedExceptionally());
    f.obtrudeException(new java.io.IOException("late"));
    System.out.println("obtruded exception " + outcome(f) + " " + plain(f));
    try {
      f.obtrudeException(null);
    } catch (NullPointerException e) {
      System.out.println("obtrudeException(null) NullPointerException");
    }
    try {
      f.thenApply(null);
    } catch (NullPointerException e) {
      System.out.println("thenApply(null) NullPointerException");
    }
    try {
      CompletableFuture.supplyAsync(null);
    } catch (NullPointerException e) {
      System.out.println("supplyAsync(null) NullPointerException");
    }
    try {
      CompletableFuture.runAsync(new Runnable() {
        public void run() {}
      }, null);
    } catch (NullPointerException e) {
      System.out.println("runAsync(r, null) NullPointerException");
    }
    CompletableFuture<Void> none = CompletableFuture.allOf();
    CompletableFuture<Object> noneAny = CompletableFuture.anyOf();
    System.out.println("allOf() " + none.isDone() + " " + none.join() + " anyOf() "
        + noneAny.isDone());
    CompletableFuture<String> a1 = new CompletableFuture<String>();
    CompletableFuture<String> a2 = new CompletableFuture<String>();
    CompletableFuture<String> a3 = new CompletableFuture<String>();
    CompletableFuture<Void> all = CompletableFuture.allOf(a1, a2, a3);
    CompletableFuture<Object> any = CompletableFuture.anyOf(a1, a2, a3);
    a2.complete("second");
    System.out.println("any " + any.join() + " all done " + all.isDone());
    a3.completeExceptionally(new IllegalStateException("third"));
    a1.completeExceptionally(new IllegalArgumentException("first"));
    System.out.println("all " + outcome(all) + " " + outcome(CompletableFuture.anyOf(a3, a2)));
    CompletableFuture<String> asyncValue = CompletableFuture.supplyAsync(new Supplier<String>() {
      public String get() {
        return "supplied";
      }
    }, pool);
    CompletableFuture<Void> asyncRun = CompletableFuture.runAsync(new Runnable() {
      public void run() {
        throw new IllegalStateException("async run");
      }
    }, pool);
    System.out.println("async " + outcome(asyncValue) + " " + outcome(asyncRun));
    ExecutorService closed = Executors.newSingleThreadExecutor();
    closed.shutdown();
    try {
      CompletableFuture.supplyAsync(new Supplier<String>() {
        public String get() {
          return "never";
        }
      }, closed);
    } catch (java.util.concurrent.RejectedExecutionException e) {
      System.out.println("supplyAsync on a closed executor: RejectedExecutionException");
    }
  }

  static void defaultExecutor() throws Exception {
    String name = CompletableFuture.supplyAsync(new Supplier<String>() {
      public String get() {
        Thread t = Thread.currentThread();
        return t.getName().startsWith("ForkJoinPool.commonPool-worker-") + " " + t.isDaemon();
      }
    }).join();
    System.out.println("parallelism " + ForkJoinPool.getCommonPoolParallelism()
        + ": async on the common pool and a daemon: " + name);
  }

  static void race(int threads) throws Exception {
    ExecutorService e = Executors.newFixedThreadPool(threads);
    final int n = 2000;
    List<CompletableFuture<Long>> parts = new ArrayList<CompletableFuture<Long>>();
    for (int i = 0; i < n; i++) {
      final long v = i;
      parts.add(CompletableFuture.supplyAsync(new Supplier<Long>() {
        public Long get() {
          PROGRESS.incrementAndGet();
          return v;
        }
      }, e).thenApplyAsync(new Function<Long, Long>() {
        public Long apply(Long x) {
          return x * 2;
        }
      }, e));
    }
    CompletableFuture.allOf(parts.toArray(new CompletableFuture<?>[0])).join();
    long sum = 0;
    for (CompletableFuture<Long> p : parts) {
      sum += p.join();
    }
    CompletableFuture<Long> chain = CompletableFuture.completedFuture(0L);
    for (int i = 0; i < n; i++) {
      final long v = i;
      chain = chain.thenCombineAsync(CompletableFuture.supplyAsync(new Supplier<Long>() {
        public Long get() {
          return v;
        }
      }, e), new BiFunction<Long, Long, Long>() {
        public Long apply(Long a, Long b) {
          PROGRESS.incrementAndGet();
          return a + b;
        }
      }, e);
    }
    final AtomicInteger recovered = new AtomicInteger();
    List<CompletableFuture<Integer>> failing = new ArrayList<CompletableFuture<Integer>>();
    for (int i = 0; i < n; i++) {
      final int v = i;
      failing.add(CompletableFuture.supplyAsync(new Supplier<Integer>() {
        public Integer get() {
          if (v % 3 == 0) {
            throw new IllegalStateException("x");
          }
          return v;
        }
      }, e).exceptionally(new Function<Throwable, Integer>() {
        public Integer apply(Throwable t) {
          recovered.incrementAndGet();
          return 0;
        }
      }));
    }
    long kept = 0;
    for (CompletableFuture<Integer> f : failing) {
      kept += f.join();
    }
    // Many threads race to complete the same futures: exactly one wins each.
    final List<CompletableFuture<Integer>> contested = new ArrayList<CompletableFuture<Integer>>();
    for (int i = 0; i < 500; i++) {
      contested.add(new CompletableFuture<Integer>());
    }
    final AtomicInteger wins = new AtomicInteger();
    final CountDownLatch go = new CountDownLatch(1);
    List<Thread> ts = new ArrayList<Thread>();
    for (int t = 0; t < threads; t++) {
      final int me = t;
      Thread th = new Thread() {
        public void run() {
          try {
            go.await();
          } catch (InterruptedException ie) {
            return;
          }
          for (CompletableFuture<Integer> f : contested) {
            if (f.complete(me)) {
              wins.incrementAndGet();
            }
          }
        }
      };
      th.start();
      ts.add(th);
    }
    go.countDown();
    for (Thread th : ts) {
      th.join();
    }
    // The chain's last stages may still be queued on the pool: join it before the shutdown.
    long chained = chain.join();
    e.shutdown();
    System.out.println("race: " + threads + " threads, sum " + sum + " chain " + chained
        + " recovered " + recovered.get() + " kept " + kept + " wins " + wins.get() + " ended "
        + e.awaitTermination(60, TimeUnit.SECONDS));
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
    if (args.length > 0 && args[0].equals("default")) {
      defaultExecutor();
      return;
    }
    int threads = args.length > 0 ? Integer.parseInt(args[0]) : 8;
    pool = Executors.newFixedThreadPool(3);
    if (args.length == 0) {
      stages();
      futures();
      PROGRESS.incrementAndGet();
    }
    pool.shutdown();
    race(threads);
  }
}
