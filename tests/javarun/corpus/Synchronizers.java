import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BrokenBarrierException;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.Exchanger;
import java.util.concurrent.Phaser;
import java.util.concurrent.Semaphore;
import java.util.concurrent.ThreadLocalRandom;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;

/**
 * java.util.concurrent's synchronizers: CountDownLatch, Semaphore (fair and unfair),
 * CyclicBarrier, Phaser (tiers, termination), Exchanger and ThreadLocalRandom. Tables on one
 * thread, fixed hand-offs between two, timeouts and interrupts of blocked threads, then rounds
 * raced by THREADS threads of OPS operations (arguments; 8 and 2000 by default) whose totals and
 * invariants must hold, under a watchdog that fails the run when nothing moves for 30 s.
 */
public class Synchronizers {
  static final AtomicLong PROGRESS = new AtomicLong();

  interface Step {
    Object run() throws Exception;
  }

  static String plain(Object o) {
    // Identity hashes differ between runs.
    return String.valueOf(o).replaceAll("@[0-9a-f]+", "@");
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

  /** A thread running body, whose outcome (or exception) is kept for printing. */
  static final class Runner extends Thread {
    final Step body;
    volatile String outcome = "not run";

    Runner(String name, Step body) {
      super(name);
      this.body = body;
    }

    @Override
    public void run() {
      try {
        outcome = "returned " + plain(body.run());
      } catch (Throwable e) {
        outcome = "threw " + e.getClass().getSimpleName();
      }
    }

    String finish() throws InterruptedException {
      join();
      return getName() + " " + outcome;
    }
  }

  static void latches() throws Exception {
    final CountDownLatch latch = new CountDownLatch(3);
    System.out.println("latch " + plain(latch) + " " + latch.getCount());
    latch.countDown();
    System.out.println("latch after one " + latch.getCount() + " "
        + latch.await(0, TimeUnit.MILLISECONDS) + " " + latch.await(2, TimeUnit.MILLISECONDS));
    show("latch negative", new Step() {
      public Object run() {
        return new CountDownLatch(-1);
      }
    });
    Runner waiter = new Runner("latch-waiter", new Step() {
      public Object run() throws Exception {
        latch.await();
        return latch.getCount();
      }
    });
    waiter.start();
    latch.countDown();
    latch.countDown();
    latch.countDown();
    System.out.println(waiter.finish() + " " + plain(latch));
    final CountDownLatch never = new CountDownLatch(1);
    Runner interrupted = new Runner("latch-interrupted", new Step() {
      public Object run() throws Exception {
        never.await();
        return "released";
      }
    });
    interrupted.start();
    Thread.sleep(5);
    interrupted.interrupt();
    System.out.println(interrupted.finish() + " count " + never.getCount());
  }

  static final class OpenSemaphore extends Semaphore {
    OpenSemaphore(int permits, boolean fair) {
      super(permits, fair);
    }

    void reduce(int n) {
      reducePermits(n);
    }

    int queued() {
      return getQueuedThreads().size();
    }
  }

  static void semaphores(final boolean fair) throws Exception {
    String n = fair ? "fair " : "unfair ";
    final OpenSemaphore s = new OpenSemaphore(3, fair);
    System.out.println(n + plain(s) + " " + s.isFair() + " " + s.availablePermits());
    System.out.println(n + "take " + s.tryAcquire() + " " + s.tryAcquire(2) + " "
        + s.tryAcquire() + " " + s.availablePermits() + " "
        + s.tryAcquire(1, 2, TimeUnit.MILLISECONDS));
    s.release(5);
    s.reduce(2);
    System.out.println(n + "released and reduced " + s.availablePermits() + " drained "
        + s.drainPermits() + " " + s.availablePermits() + " " + s.hasQueuedThreads());
    s.reduce(4);
    System.out.println(n + "below zero " + plain(s) + " " + s.tryAcquire(0));
    s.release(4);
    for (final int bad : new int[] {-1}) {
      show(n + "acquire(" + bad + ")", new Step() {
        public Object run() throws Exception {
          s.acquire(bad);
          return "taken";
        }
      });
      show(n + "release(" + bad + ")", new Step() {
        public Object run() {
          s.release(bad);
          return "released";
        }
      });
      show(n + "tryAcquire(" + bad + ")", new Step() {
        public Object run() {
          return s.tryAcquire(bad);
        }
      });
    }
    show(n + "overflow", new Step() {
      public Object run() {
        Semaphore big = new Semaphore(Integer.MAX_VALUE - 1, fair);
        big.release(2);
        return big.availablePermits();
      }
    });
    show(n + "negative start", new Step() {
      public Object run() {
        Semaphore neg = new Semaphore(-2, fair);
        return neg.availablePermits() + " " + neg.tryAcquire() + " " + neg;
      }
    });
    Runner blocked = new Runner(n + "blocked", new Step() {
      public Object run() throws Exception {
        s.acquire(2);
        return s.availablePermits();
      }
    });
    blocked.start();
    until(new Check() {
      public boolean holds() {
        return s.hasQueuedThreads();
      }
    });
    System.out.println(n + "queued " + s.getQueueLength() + " " + s.queued());
    s.release(2);
    System.out.println(blocked.finish() + " then " + s.availablePermits());
    Runner interrupted = new Runner(n + "interrupted", new Step() {
      public Object run() throws Exception {
        s.acquire(1);
        return "taken";
      }
    });
    interrupted.start();
    until(new Check() {
      public boolean holds() {
        return s.hasQueuedThreads();
      }
    });
    interrupted.interrupt();
    System.out.println(interrupted.finish() + " permits " + s.availablePermits() + " queue "
        + s.getQueueLength());
    s.release();
    Thread.currentThread().interrupt();
    s.acquireUninterruptibly();
    System.out.println(n + "uninterruptibly kept the flag " + Thread.interrupted());
    s.release();
  }

  static void barriers() throws Exception {
    show("barrier 0", new Step() {
      public Object run() {
        return new CyclicBarrier(0);
      }
    });
    final AtomicInteger trips = new AtomicInteger();
    final CyclicBarrier b = new CyclicBarrier(3, new Runnable() {
      public void run() {
        trips.incrementAndGet();
      }
    });
    System.out.println("barrier " + b.getParties() + " " + b.getNumberWaiting() + " "
        + b.isBroken());
    List<Runner> rs = new ArrayList<Runner>();
    final int[] indexSums = new int[3];
    for (int i = 0; i < 3; i++) {
      final int me = i;
      rs.add(new Runner("party-" + i, new Step() {
        public Object run() throws Exception {
          int sum = 0;
          for (int round = 0; round < 5; round++) {
            sum += b.await();
          }
          indexSums[me] = sum;
          return "done";
        }
      }));
    }
    for (Runner r : rs) {
      r.start();
    }
    int all = 0;
    for (Runner r : rs) {
      System.out.println(r.finish());
    }
    for (int s : indexSums) {
      all += s;
    }
    System.out.println("barrier rounds " + trips.get() + " index sum " + all + " waiting "
        + b.getNumberWaiting());
    // A timed wait that runs out breaks the barrier for the one that waits with it.
    final CyclicBarrier two = new CyclicBarrier(3);
    Runner patient = new Runner("patient", new Step() {
      public Object run() throws Exception {
        return two.await();
      }
    });
    patient.start();
    until(new Check() {
      public boolean holds() {
        return two.getNumberWaiting() == 1;
      }
    });
    show("timed await", new Step() {
      public Object run() throws Exception {
        return two.await(5, TimeUnit.MILLISECONDS);
      }
    });
    System.out.println(patient.finish() + " broken " + two.isBroken());
    show("await broken", new Step() {
      public Object run() throws Exception {
        return two.await();
      }
    });
    two.reset();
    System.out.println("after reset broken " + two.isBroken() + " waiting "
        + two.getNumberWaiting());
    Runner reset = new Runner("reset-waiter", new Step() {
      public Object run() throws Exception {
        return two.await();
      }
    });
    reset.start();
    until(new Check() {
      public boolean holds() {
        return two.getNumberWaiting() == 1;
      }
    });
    two.reset();
    System.out.println(reset.finish() + " broken " + two.isBroken());
    Runner interrupted = new Runner("barrier-interrupted", new Step() {
      public Object run() throws Exception {
        return two.await();
      }
    });
    interrupted.start();
    until(new Check() {
      public boolean holds() {
        return two.getNumberWaiting() == 1;
      }
    });
    interrupted.interrupt();
    System.out.println(interrupted.finish() + " broken " + two.isBroken());
    final CyclicBarrier failing = new CyclicBarrier(1, new Runnable() {
      public void run() {
        throw new IllegalStateException("action failed");
      }
    });
    show("failing action", new Step() {
      public Object run() throws Exception {
        return failing.await();
      }
    });
    System.out.println("after failing action broken " + failing.isBroken());
  }

  static void phasers() throws Exception {
    Phaser p = new Phaser(1);
    System.out.println("phaser " + plain(p) + " " + p.getPhase() + " " + p.getRegisteredParties()
        + " " + p.getArrivedParties() + " " + p.getUnarrivedParties() + " " + p.isTerminated()
        + " " + (p.getRoot() == p) + " " + p.getParent());
    System.out.println("register " + p.register() + " bulk " + p.bulkRegister(2) + " bulk0 "
        + p.bulkRegister(0) + " " + plain(p));
    System.out.println("arrive " + p.arrive() + " " + p.arrive() + " " + p.arrive() + " "
        + plain(p) + " last " + p.arrive() + " " + plain(p));
    System.out.println("deregister " + p.arriveAndDeregister() + " " + plain(p)
        + " awaitAdvance(old) " + p.awaitAdvance(0) + " awaitAdvance(-1) " + p.awaitAdvance(-1));
    System.out.println("one party " + p.arriveAndDeregister() + " " + p.arriveAndDeregister()
        + " " + p.arriveAndDeregister() + " " + plain(p) + " " + p.isTerminated());
    System.out.println("terminated " + p.register() + " " + p.arrive() + " "
        + p.arriveAndAwaitAdvance() + " " + p.awaitAdvance(3) + " " + p.getPhase());
    final Phaser empty = new Phaser();
    show("unregistered arrival", new Step() {
      public Object run() {
        return empty.arrive();
      }
    });
    show("bad parties", new Step() {
      public Object run() {
        return new Phaser(-1);
      }
    });
    show("too many parties", new Step() {
      public Object run() {
        return new Phaser(70000);
      }
    });
    show("bulk negative", new Step() {
      public Object run() {
        return empty.bulkRegister(-1);
      }
    });
    show("overflow", new Step() {
      public Object run() {
        Phaser big = new Phaser(65535);
        return big.register();
      }
    });
    final Phaser single = new Phaser(1);
    System.out.println("single " + single.arriveAndAwaitAdvance() + " "
        + single.arriveAndAwaitAdvance() + " " + single.getPhase());
    show("timed advance", new Step() {
      public Object run() throws Exception {
        Phaser two = new Phaser(2);
        two.arrive();
        return two.awaitAdvanceInterruptibly(0, 3, TimeUnit.MILLISECONDS);
      }
    });
    // A phaser that ends after three advances.
    Phaser limited = new Phaser(1) {
      @Override
      protected boolean onAdvance(int phase, int parties) {
        System.out.println("  onAdvance " + phase + " " + parties);
        return phase >= 2;
      }
    };
    for (int i = 0; i < 4; i++) {
      System.out.println("limited " + limited.arrive() + " -> " + limited.getPhase() + " "
          + limited.isTerminated());
    }
    // Tiers: two children under a root; a child arrives at the root once all its parties have.
    Phaser root = new Phaser() {
      @Override
      protected boolean onAdvance(int phase, int parties) {
        System.out.println("  root onAdvance " + phase + " " + parties);
        return false;
      }
    };
    Phaser left = new Phaser(root, 2);
    Phaser right = new Phaser(root);
    System.out.println("tiers " + root.getRegisteredParties() + " " + left.getRegisteredParties()
        + " " + right.getRegisteredParties() + " " + (left.getRoot() == root) + " "
        + (left.getParent() == root));
    System.out.println("right register " + right.register() + " root "
        + root.getRegisteredParties() + " " + plain(root));
    System.out.println("left arrive " + left.arrive() + " " + left.arrive() + " root "
        + plain(root) + " left " + plain(left));
    System.out.println("right arrive " + right.arrive() + " root " + plain(root) + " left "
        + plain(left) + " right " + plain(right));
    System.out.println("right deregister " + right.arriveAndDeregister() + " root "
        + plain(root) + " right " + plain(right));
    System.out.println("left two " + left.arrive() + " " + left.arrive() + " root "
        + plain(root));
    System.out.println("right again " + right.register() + " root " + plain(root));
    root.forceTermination();
    System.out.println("forced " + root.isTerminated() + " " + left.isTerminated() + " "
        + left.getPhase() + " " + right.arrive() + " " + plain(left));
    final Phaser blocking = new Phaser(2);
    Runner waiter = new Runner("phaser-waiter", new Step() {
      public Object run() {
        return blocking.arriveAndAwaitAdvance();
      }
    });
    waiter.start();
    until(new Check() {
      public boolean holds() {
        return blocking.getArrivedParties() == 1;
      }
    });
    System.out.println("main arrives " + blocking.arrive() + " " + waiter.finish());
    Runner interrupted = new Runner("phaser-interrupted", new Step() {
      public Object run() throws Exception {
        return blocking.awaitAdvanceInterruptibly(blocking.getPhase());
      }
    });
    interrupted.start();
    Thread.sleep(5);
    interrupted.interrupt();
    System.out.println(interrupted.finish());
  }

  static void exchangers() throws Exception {
    final Exchanger<String> ex = new Exchanger<String>();
    Runner partner = new Runner("partner", new Step() {
      public Object run() throws Exception {
        StringBuilder got = new StringBuilder();
        for (int i = 0; i < 5; i++) {
          got.append(ex.exchange("p" + i)).append(' ');
        }
        got.append(ex.exchange(null));
        return got;
      }
    });
    partner.start();
    StringBuilder mine = new StringBuilder();
    for (int i = 0; i < 5; i++) {
      mine.append(ex.exchange("m" + i)).append(' ');
    }
    mine.append(ex.exchange("last"));
    System.out.println("main got " + mine + "; " + partner.finish());
    show("exchange timeout", new Step() {
      public Object run() throws Exception {
        return ex.exchange("alone", 3, TimeUnit.MILLISECONDS);
      }
    });
    Runner interrupted = new Runner("exchange-interrupted", new Step() {
      public Object run() throws Exception {
        return ex.exchange("never");
      }
    });
    interrupted.start();
    Thread.sleep(5);
    interrupted.interrupt();
    System.out.println(interrupted.finish());
    Runner late = new Runner("late", new Step() {
      public Object run() throws Exception {
        return ex.exchange("late one");
      }
    });
    late.start();
    System.out.println("after an interrupted offer: " + ex.exchange("fresh") + "; "
        + late.finish());
  }

  static void randoms() throws Exception {
    final ThreadLocalRandom r = ThreadLocalRandom.current();
    System.out.println("tlr same " + (r == ThreadLocalRandom.current()));
    boolean inRange = true;
    for (int i = 0; i < 20000; i++) {
      int a = r.nextInt(7);
      int b = r.nextInt(-5, 5);
      long c = r.nextLong(1000000000000L);
      long d = r.nextLong(-3, 3);
      double e = r.nextDouble();
      double f = r.nextDouble(2.5);
      double g = r.nextDouble(-1, 1);
      float h = r.nextFloat();
      int big = r.nextInt(Integer.MIN_VALUE, Integer.MAX_VALUE);
      inRange &= a >= 0 && a < 7 && b >= -5 && b < 5 && c >= 0 && c < 1000000000000L
          && d >= -3 && d < 3 && e >= 0 && e < 1 && f >= 0 && f < 2.5 && g >= -1 && g < 1
          && h >= 0 && h < 1 && big < Integer.MAX_VALUE;
    }
    System.out.println("tlr in range " + inRange);
    final int[] seen = new int[7];
    for (int i = 0; i < 7000; i++) {
      seen[r.nextInt(7)]++;
    }
    boolean spread = true;
    for (int s : seen) {
      spread &= s > 700 && s < 1300;
    }
    System.out.println("tlr spread " + spread + " gaussian finite "
        + !Double.isNaN(r.nextGaussian() + r.nextGaussian()));
    System.out.println("tlr streams " + r.ints(5).count() + " " + r.longs(3, 5, 6).max().getAsLong()
        + " " + r.doubles(4, 1, 1.5).allMatch(new java.util.function.DoublePredicate() {
          public boolean test(double v) {
            return v >= 1 && v < 1.5;
          }
        }) + " " + r.ints(10, 3, 4).sum() + " " + r.ints().limit(3).count());
    show("setSeed", new Step() {
      public Object run() {
        r.setSeed(1);
        return "set";
      }
    });
    show("nextInt(0)", new Step() {
      public Object run() {
        return r.nextInt(0);
      }
    });
    show("nextInt(5, 5)", new Step() {
      public Object run() {
        return r.nextInt(5, 5);
      }
    });
    show("nextLong(0)", new Step() {
      public Object run() {
        return r.nextLong(0);
      }
    });
    show("nextDouble(0)", new Step() {
      public Object run() {
        return r.nextDouble(0.0);
      }
    });
    show("nextDouble(NaN, 1)", new Step() {
      public Object run() {
        return r.nextDouble(Double.NaN, 1);
      }
    });
    show("ints(-1)", new Step() {
      public Object run() {
        return r.ints(-1);
      }
    });
    show("longs(2, 1)", new Step() {
      public Object run() {
        return r.longs(2, 1);
      }
    });
    // Each thread draws from its own generator.
    final AtomicInteger ok = new AtomicInteger();
    Thread[] ts = new Thread[4];
    for (int i = 0; i < ts.length; i++) {
      ts[i] = new Thread() {
        public void run() {
          boolean good = true;
          for (int k = 0; k < 1000; k++) {
            int v = ThreadLocalRandom.current().nextInt(10, 20);
            good &= v >= 10 && v < 20;
          }
          if (good) {
            ok.incrementAndGet();
          }
        }
      };
      ts[i].start();
    }
    for (Thread t : ts) {
      t.join();
    }
    System.out.println("tlr threads ok " + ok.get());
  }

  // ---- races

  static void semaphoreRace(int threads, final int ops, final boolean fair) throws Exception {
    final int permits = 3;
    final Semaphore s = new Semaphore(permits, fair);
    final AtomicInteger inside = new AtomicInteger();
    final AtomicInteger worst = new AtomicInteger();
    final AtomicLong entries = new AtomicLong();
    Thread[] ts = new Thread[threads];
    for (int i = 0; i < threads; i++) {
      final int me = i;
      ts[i] = new Thread() {
        public void run() {
          for (int k = 0; k < ops; k++) {
            int n = 1 + (me + k) % 2;
            s.acquireUninterruptibly(n);
            int now = inside.addAndGet(n);
            int w;
            while (now > (w = worst.get()) && !worst.compareAndSet(w, now)) {
            }
            entries.incrementAndGet();
            inside.addAndGet(-n);
            s.release(n);
            PROGRESS.incrementAndGet();
          }
        }
      };
      ts[i].start();
    }
    for (Thread t : ts) {
      t.join();
    }
    System.out.println("semaphore race " + (fair ? "fair" : "unfair") + ": entries "
        + entries.get() + " within permits " + (worst.get() <= permits) + " permits "
        + s.availablePermits());
  }

  static void barrierRace(int threads, int ops) throws Exception {
    final int rounds = Math.max(1, ops / 20);
    final AtomicInteger trips = new AtomicInteger();
    final AtomicLong inRound = new AtomicLong();
    final AtomicInteger bad = new AtomicInteger();
    final int parties = threads;
    final CyclicBarrier b = new CyclicBarrier(parties, new Runnable() {
      public void run() {
        // Every party has added its share for this round before the action runs.
        if (inRound.getAndSet(0) != parties) {
          bad.incrementAndGet();
        }
        trips.incrementAndGet();
        PROGRESS.incrementAndGet();
      }
    });
    final CountDownLatch start = new CountDownLatch(1);
    final CountDownLatch finished = new CountDownLatch(threads);
    for (int i = 0; i < threads; i++) {
      new Thread() {
        public void run() {
          try {
            start.await();
            for (int r = 0; r < rounds; r++) {
              inRound.incrementAndGet();
              b.await();
            }
          } catch (Exception e) {
            bad.incrementAndGet();
          }
          finished.countDown();
        }
      }.start();
    }
    start.countDown();
    finished.await();
    System.out.println("barrier race: rounds " + trips.get() + "/" + rounds + " bad " + bad.get());
  }

  static void phaserRace(int threads, int ops) throws Exception {
    final int rounds = Math.max(1, ops / 20);
    final Phaser root = new Phaser();
    final Phaser[] leaves = {new Phaser(root), new Phaser(root)};
    final AtomicLong sum = new AtomicLong();
    final AtomicInteger bad = new AtomicInteger();
    Thread[] ts = new Thread[threads];
    for (int i = 0; i < threads; i++) {
      leaves[i % 2].register();
    }
    for (int i = 0; i < threads; i++) {
      final Phaser mine = leaves[i % 2];
      final int me = i;
      ts[i] = new Thread() {
        public void run() {
          for (int r = 0; r < rounds; r++) {
            sum.addAndGet(me + 1);
            int next = mine.arriveAndAwaitAdvance();
            if (next != r + 1) {
              bad.incrementAndGet();
            }
            PROGRESS.incrementAndGet();
          }
          mine.arriveAndDeregister();
        }
      };
      ts[i].start();
    }
    for (Thread t : ts) {
      t.join();
    }
    System.out.println("phaser race: sum " + sum.get() + " expected "
        + (long) rounds * threads * (threads + 1) / 2 + " bad " + bad.get() + " phase "
        + root.getPhase() + " terminated " + root.isTerminated());
  }

  static void exchangerRace(int threads, final int ops) throws Exception {
    final int pairs = Math.max(1, threads / 2);
    final AtomicLong given = new AtomicLong();
    final AtomicLong received = new AtomicLong();
    final int each = Math.max(1, ops / 10);
    Thread[] ts = new Thread[pairs * 2];
    // One exchanger per pair, so that no thread is left with calls and nobody to meet.
    final List<Exchanger<Long>> exchangers = new ArrayList<Exchanger<Long>>();
    for (int i = 0; i < pairs; i++) {
      exchangers.add(new Exchanger<Long>());
    }
    for (int i = 0; i < ts.length; i++) {
      final long base = (long) i * 1000003L;
      final Exchanger<Long> ex = exchangers.get(i / 2);
      ts[i] = new Thread() {
        public void run() {
          try {
            for (int k = 0; k < each; k++) {
              long v = base + k;
              given.addAndGet(v);
              received.addAndGet(ex.exchange(v));
              PROGRESS.incrementAndGet();
            }
          } catch (InterruptedException e) {
            System.out.println("interrupted");
          }
        }
      };
      ts[i].start();
    }
    for (Thread t : ts) {
      t.join();
    }
    System.out.println("exchanger race: " + ts.length + " threads, sums equal "
        + (given.get() == received.get()));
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
      latches();
      PROGRESS.incrementAndGet();
      semaphores(false);
      semaphores(true);
      PROGRESS.incrementAndGet();
      barriers();
      PROGRESS.incrementAndGet();
      phasers();
      PROGRESS.incrementAndGet();
      exchangers();
      PROGRESS.incrementAndGet();
      randoms();
      PROGRESS.incrementAndGet();
    }
    semaphoreRace(threads, ops, false);
    semaphoreRace(threads, ops, true);
    barrierRace(threads, ops);
    phaserRace(threads, ops);
    exchangerRace(threads, ops);
  }
}
