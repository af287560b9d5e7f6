import java.util.concurrent.BrokenBarrierException;
import java.util.concurrent.CancellationException;
import java.util.concurrent.CompletionException;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.RejectedExecutionException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.locks.AbstractQueuedLongSynchronizer;
import java.util.concurrent.locks.AbstractQueuedSynchronizer;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.Lock;
import java.util.concurrent.locks.LockSupport;
import java.util.concurrent.locks.ReadWriteLock;
import java.util.concurrent.locks.ReentrantLock;
import java.util.concurrent.locks.ReentrantReadWriteLock;
import java.util.concurrent.locks.StampedLock;

/**
 * java.util.concurrent.locks, TimeUnit and the package's exceptions: tables on one thread,
 * fixed hand-off sequences between two, timed waits that run out, interrupts of blocked threads,
 * then counters and invariants raced by THREADS threads of OPS operations each (arguments; 8 and
 * 5000 by default) under a watchdog that fails the run when nothing moves for 30 s.
 */
public class LocksTour {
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
      System.out.println(what + " threw " + e.getClass().getName() + ": " + e.getMessage());
    }
  }

  interface Check {
    boolean holds() throws Exception;
  }

  /** Waits until the condition holds (what threads wait for is seen in the queues). */
  static void until(Check c) throws Exception {
    while (!c.holds()) {
      Thread.sleep(1);
    }
  }

  /** Gives t time to block. Each such use has the same outcome when t has not blocked yet. */
  static void settle(Thread t) throws InterruptedException {
    Thread.sleep(5);
  }

  static void timeUnits() throws Exception {
    long[] values = {0, 1, -1, 999, 1000, 1001, 86400, Long.MAX_VALUE, Long.MIN_VALUE,
        Long.MAX_VALUE / 1000, 9223372036854L, -9223372036855L};
    for (TimeUnit from : TimeUnit.values()) {
      StringBuilder b = new StringBuilder(from + " " + from.ordinal() + " "
          + TimeUnit.valueOf(from.name()).equals(from) + ":");
      for (long v : values) {
        b.append(' ').append(from.toNanos(v)).append('/').append(from.toMicros(v)).append('/')
            .append(from.toMillis(v)).append('/').append(from.toSeconds(v)).append('/')
            .append(from.toMinutes(v)).append('/').append(from.toHours(v)).append('/')
            .append(from.toDays(v));
        for (TimeUnit to : TimeUnit.values()) {
          b.append(to == TimeUnit.NANOSECONDS ? ' ' : ',').append(to.convert(v, from));
        }
      }
      System.out.println(b);
    }
    show("valueOf bad", new Step() {
      public Object run() {
        return TimeUnit.valueOf("WEEKS");
      }
    });
    TimeUnit.MILLISECONDS.sleep(0);
    TimeUnit.NANOSECONDS.sleep(-5);
    TimeUnit.MICROSECONDS.sleep(1500);
    Object monitor = new Object();
    synchronized (monitor) {
      TimeUnit.MILLISECONDS.timedWait(monitor, 2);
      TimeUnit.MILLISECONDS.timedWait(monitor, 0);
    }
    Thread done = new Thread();
    done.start();
    TimeUnit.SECONDS.timedJoin(done, 30);
    System.out.println("timed calls returned, joined " + !done.isAlive());
    try {
      TimeUnit.MILLISECONDS.timedWait(new Object(), 1);
    } catch (IllegalMonitorStateException e) {
      System.out.println("timedWait without the monitor: IllegalMonitorStateException");
    }
  }

  static String describe(Throwable t) {
    return t.getClass().getSimpleName() + "(" + t.getMessage() + ", "
        + (t.getCause() == null ? "no cause" : t.getCause().getMessage()) + ")";
  }

  static void exceptions() {
    Throwable cause = new Throwable("root");
    Throwable[] all = {new BrokenBarrierException(), new BrokenBarrierException("b"),
        new CancellationException(), new CancellationException("c"),
        new ExecutionException("e", cause), new ExecutionException(cause),
        new ExecutionException(null), new TimeoutException(), new TimeoutException("t"),
        new RejectedExecutionException(), new RejectedExecutionException("r"),
        new RejectedExecutionException("r", cause), new RejectedExecutionException(cause),
        new CompletionException("x", cause), new CompletionException(cause)};
    StringBuilder b = new StringBuilder("exceptions");
    for (Throwable t : all) {
      b.append(' ').append(describe(t));
    }
    System.out.println(b);
    System.out.println("kinds " + (new CancellationException() instanceof IllegalStateException)
        + " " + (new CompletionException(cause) instanceof RuntimeException) + " "
        + (new RejectedExecutionException() instanceof RuntimeException) + " "
        + new ExecutionException(cause));
  }

  static void reentrant(final boolean fair) throws Exception {
    final ReentrantLock lock = new ReentrantLock(fair);
    String n = fair ? "fair " : "unfair ";
    System.out.println(n + plain(lock) + " " + lock.isFair() + " " + lock.isLocked() + " "
        + lock.getHoldCount() + " " + lock.isHeldByCurrentThread());
    lock.lock();
    lock.lock();
    System.out.println(n + "held twice " + lock.getHoldCount() + " " + lock.isLocked() + " "
        + lock.isHeldByCurrentThread() + " " + lock.tryLock() + " " + lock.getHoldCount() + " "
        + plain(lock).replace(Thread.currentThread().getName(), "<main>"));
    lock.unlock();
    lock.unlock();
    lock.unlock();
    System.out.println(n + "after unlocks " + lock.getHoldCount() + " " + lock.isLocked());
    show(n + "unlock not held", new Step() {
      public Object run() {
        lock.unlock();
        return "unlocked";
      }
    });
    // Another thread holds it: tryLock fails at once and after a timeout; a blocked locker is
    // queued; an interruptible locker is interrupted.
    final AtomicInteger stage = new AtomicInteger();
    Thread holder = new Thread("holder") {
      public void run() {
        lock.lock();
        stage.set(1);
        while (stage.get() != 2) {
          Thread.yield();
        }
        lock.unlock();
      }
    };
    holder.start();
    while (stage.get() != 1) {
      Thread.yield();
    }
    System.out.println(n + "held elsewhere " + plain(lock) + " " + lock.tryLock() + " "
        + lock.tryLock(20, TimeUnit.MILLISECONDS) + " " + lock.tryLock(0, TimeUnit.SECONDS)
        + " " + lock.tryLock(-1, TimeUnit.SECONDS) + " " + lock.isHeldByCurrentThread());
    final String[] outcome = new String[1];
    Thread interruptible = new Thread("interruptible") {
      public void run() {
        try {
          lock.lockInterruptibly();
          outcome[0] = "locked";
          lock.unlock();
        } catch (InterruptedException e) {
          outcome[0] = "interrupted, flag " + Thread.currentThread().isInterrupted();
        }
      }
    };
    interruptible.start();
    final Thread queued = interruptible;
    until(new Check() {
      public boolean holds() {
        return lock.hasQueuedThread(queued);
      }
    });
    System.out.println(n + "queued " + lock.hasQueuedThreads() + " "
        + lock.hasQueuedThread(interruptible) + " " + lock.getQueueLength());
    interruptible.interrupt();
    interruptible.join();
    System.out.println(n + "interruptible locker " + outcome[0] + ", queue "
        + lock.getQueueLength());
    Thread.currentThread().interrupt();
    show(n + "lockInterruptibly when interrupted", new Step() {
      public Object run() throws Exception {
        lock.lockInterruptibly();
        return "locked";
      }
    });
    Thread.currentThread().interrupt();
    show(n + "timed tryLock when interrupted", new Step() {
      public Object run() throws Exception {
        return lock.tryLock(1, TimeUnit.SECONDS);
      }
    });
    stage.set(2);
    holder.join();
    // lock() keeps an interrupt that comes while it waits.
    lock.lock();
    Thread waiter = new Thread("uninterruptible") {
      public void run() {
        lock.lock();
        outcome[0] = "locked, flag " + Thread.currentThread().isInterrupted();
        lock.unlock();
      }
    };
    waiter.start();
    settle(waiter);
    waiter.interrupt();
    Thread.sleep(5);
    lock.unlock();
    waiter.join();
    System.out.println(n + "lock() through an interrupt: " + outcome[0]);
    conditions(lock, n);
  }

  static void conditions(final ReentrantLock lock, String n) throws Exception {
    final Condition turn = lock.newCondition();
    final int[] state = {0};
    final StringBuilder log = new StringBuilder();
    Thread pong = new Thread("pong") {
      public void run() {
        lock.lock();
        try {
          for (int i = 0; i < 10; i++) {
            while (state[0] != 1) {
              turn.awaitUninterruptibly();
            }
            log.append("pong").append(i).append(' ');
            state[0] = 0;
            turn.signal();
          }
        } finally {
          lock.unlock();
        }
      }
    };
    pong.start();
    lock.lock();
    try {
      for (int i = 0; i < 10; i++) {
        log.append("ping").append(i).append(' ');
        state[0] = 1;
        turn.signalAll();
        while (state[0] != 0) {
          turn.await();
        }
      }
    } finally {
      lock.unlock();
    }
    pong.join();
    System.out.println(n + "ping-pong " + log.toString().trim());
    lock.lock();
    long left = turn.awaitNanos(TimeUnit.MILLISECONDS.toNanos(2));
    boolean signalled = turn.await(3, TimeUnit.MILLISECONDS);
    boolean zero = turn.await(0, TimeUnit.MILLISECONDS);
    boolean past = turn.awaitUntil(new java.util.Date(System.currentTimeMillis() - 1000));
    boolean soon = turn.awaitUntil(new java.util.Date(System.currentTimeMillis() + 3));
    System.out.println(n + "timed awaits " + (left <= 0) + " " + signalled + " " + zero + " "
        + past + " " + soon + " " + lock.getHoldCount() + " " + lock.hasWaiters(turn) + " "
        + lock.getWaitQueueLength(turn));
    lock.unlock();
    show(n + "signal without the lock", new Step() {
      public Object run() {
        turn.signal();
        return "signalled";
      }
    });
    show(n + "await without the lock", new Step() {
      public Object run() throws Exception {
        turn.await();
        return "returned";
      }
    });
    show(n + "hasWaiters without the lock", new Step() {
      public Object run() {
        return lock.hasWaiters(turn);
      }
    });
    show(n + "hasWaiters of another lock's condition", new Step() {
      public Object run() {
        return lock.hasWaiters(new ReentrantLock().newCondition());
      }
    });
    show(n + "hasWaiters of null", new Step() {
      public Object run() {
        return lock.hasWaiters(null);
      }
    });
    // A waiter interrupted in await gets InterruptedException holding the lock again; one in
    // awaitUninterruptibly returns when signalled with its interrupt kept.
    final String[] outcome = new String[2];
    Thread a = new Thread("awaiting") {
      public void run() {
        lock.lock();
        try {
          turn.await();
          outcome[0] = "returned";
        } catch (InterruptedException e) {
          outcome[0] = "interrupted, holding " + lock.isHeldByCurrentThread() + ", flag "
              + Thread.currentThread().isInterrupted();
        } finally {
          lock.unlock();
        }
      }
    };
    a.start();
    until(new Check() {
      public boolean holds() {
        lock.lock();
        try {
          return lock.hasWaiters(turn);
        } finally {
          lock.unlock();
        }
      }
    });
    lock.lock();
    System.out.println(n + "one waiter " + lock.hasWaiters(turn) + " "
        + lock.getWaitQueueLength(turn));
    lock.unlock();
    a.interrupt();
    a.join();
    Thread b = new Thread("uninterruptible awaiting") {
      public void run() {
        lock.lock();
        try {
          state[0] = 5;
          while (state[0] == 5) {
            turn.awaitUninterruptibly();
          }
          outcome[1] = "signalled, flag " + Thread.currentThread().isInterrupted();
        } finally {
          lock.unlock();
        }
      }
    };
    b.start();
    until(new Check() {
      public boolean holds() {
        lock.lock();
        try {
          return lock.hasWaiters(turn);
        } finally {
          lock.unlock();
        }
      }
    });
    b.interrupt();
    Thread.sleep(5);
    lock.lock();
    state[0] = 6;
    turn.signal();
    lock.unlock();
    b.join();
    System.out.println(n + "await: " + outcome[0] + "; awaitUninterruptibly: " + outcome[1]);
  }

  static void readWrite(boolean fair) throws Exception {
    final ReentrantReadWriteLock rw = new ReentrantReadWriteLock(fair);
    final String n = fair ? "fair rw " : "unfair rw ";
    System.out.println(n + plain(rw) + " " + plain(rw.readLock()) + " " + plain(rw.writeLock())
        + " " + rw.isFair());
    rw.readLock().lock();
    rw.readLock().lock();
    System.out.println(n + "two reads " + rw.getReadLockCount() + " " + rw.getReadHoldCount()
        + " " + rw.writeLock().tryLock() + " " + rw.isWriteLocked() + " " + plain(rw) + " "
        + plain(rw.readLock()));
    rw.readLock().unlock();
    rw.readLock().unlock();
    show(n + "read unlock not held", new Step() {
      public Object run() {
        rw.readLock().unlock();
        return "unlocked";
      }
    });
    show(n + "write unlock not held", new Step() {
      public Object run() {
        rw.writeLock().unlock();
        return "unlocked";
      }
    });
    rw.writeLock().lock();
    rw.writeLock().lock();
    rw.readLock().lock();
    System.out.println(n + "write twice and read " + rw.getWriteHoldCount() + " "
        + rw.writeLock().getHoldCount() + " " + rw.isWriteLockedByCurrentThread() + " "
        + rw.writeLock().isHeldByCurrentThread() + " " + rw.getReadHoldCount() + " "
        + plain(rw) + " "
        + plain(rw.writeLock()).replace(Thread.currentThread().getName(), "<main>"));
    rw.writeLock().unlock();
    rw.writeLock().unlock();
    // Downgraded: still reading; another thread may read but not write.
    final boolean[] other = new boolean[3];
    Thread t = new Thread() {
      public void run() {
        other[0] = rw.readLock().tryLock();
        if (other[0]) {
          rw.readLock().unlock();
        }
        other[1] = rw.writeLock().tryLock();
        try {
          other[2] = rw.writeLock().tryLock(5, TimeUnit.MILLISECONDS);
        } catch (InterruptedException e) {
          other[2] = true;
        }
      }
    };
    t.start();
    t.join();
    System.out.println(n + "downgraded " + rw.isWriteLocked() + " " + rw.getReadLockCount() + " "
        + other[0] + " " + other[1] + " " + other[2]);
    rw.readLock().unlock();
    show(n + "read lock condition", new Step() {
      public Object run() {
        return rw.readLock().newCondition();
      }
    });
    Condition c = rw.writeLock().newCondition();
    rw.writeLock().lock();
    System.out.println(n + "write condition " + c.await(1, TimeUnit.MILLISECONDS) + " "
        + rw.hasWaiters(c) + " " + rw.getWaitQueueLength(c));
    rw.writeLock().unlock();
    int reads = 0;
    try {
      for (;;) {
        rw.readLock().lock();
        reads++;
      }
    } catch (Error e) {
      System.out.println(n + "read holds " + reads + ": " + e.getMessage());
    }
    for (int i = 0; i < reads; i++) {
      rw.readLock().unlock();
    }
    int writes = 0;
    try {
      for (;;) {
        rw.writeLock().lock();
        writes++;
      }
    } catch (Error e) {
      System.out.println(n + "write holds " + writes + ": " + e.getMessage());
    }
    for (int i = 0; i < writes; i++) {
      rw.writeLock().unlock();
    }
    System.out.println(n + "free again " + plain(rw));
  }

  static void stamped() throws Exception {
    final StampedLock sl = new StampedLock();
    long o = sl.tryOptimisticRead();
    System.out.println("stamped " + plain(sl) + " optimistic " + (o != 0) + " " + sl.validate(o)
        + " " + sl.isReadLocked() + " " + sl.isWriteLocked() + " " + sl.getReadLockCount());
    long r1 = sl.readLock();
    long r2 = sl.tryReadLock();
    System.out.println("stamped two reads " + plain(sl) + " " + sl.getReadLockCount() + " "
        + sl.validate(o) + " " + sl.validate(r1) + " " + (sl.tryWriteLock() == 0) + " "
        + (sl.tryConvertToWriteLock(r1) == 0) + " " + (sl.tryOptimisticRead() != 0));
    sl.unlockRead(r2);
    long w = sl.tryConvertToWriteLock(r1);
    System.out.println("stamped converted to write " + (w != 0) + " " + plain(sl) + " "
        + sl.validate(o) + " " + (sl.tryOptimisticRead() == 0) + " " + (sl.tryReadLock() == 0)
        + " " + (sl.tryConvertToWriteLock(w) == w));
    long r = sl.tryConvertToReadLock(w);
    System.out.println("stamped back to read " + (r != 0) + " " + plain(sl) + " "
        + sl.validate(o) + " " + sl.validate(r) + " " + (sl.tryConvertToReadLock(r) == r));
    long o2 = sl.tryConvertToOptimisticRead(r);
    System.out.println("stamped to optimistic " + (o2 != 0) + " " + plain(sl) + " "
        + sl.validate(o2));
    final long stale = o;
    show("stamped unlockRead of an optimistic stamp", new Step() {
      public Object run() {
        sl.unlockRead(stale);
        return "unlocked";
      }
    });
    show("stamped unlockWrite when free", new Step() {
      public Object run() {
        sl.unlockWrite(stale);
        return "unlocked";
      }
    });
    show("stamped unlock of a made-up stamp", new Step() {
      public Object run() {
        sl.unlock(12345L);
        return "unlocked";
      }
    });
    long w2 = sl.writeLock();
    System.out.println("stamped write " + sl.validate(o2) + " "
        + (sl.tryConvertToOptimisticRead(w2) != 0)
        + " " + plain(sl) + " " + sl.tryUnlockWrite() + " " + sl.tryUnlockRead());
    long w3 = sl.writeLockInterruptibly();
    sl.unlock(w3);
    long r3 = sl.readLockInterruptibly();
    sl.unlock(r3);
    final long[] got = new long[2];
    final long held = sl.readLock();
    Thread t = new Thread() {
      public void run() {
        try {
          got[0] = sl.tryWriteLock(5, TimeUnit.MILLISECONDS);
          got[1] = sl.tryReadLock(5, TimeUnit.MILLISECONDS);
          if (got[1] != 0) {
            sl.unlockRead(got[1]);
          }
        } catch (InterruptedException e) {
          got[0] = -1;
        }
      }
    };
    t.start();
    t.join();
    System.out.println("stamped timed attempts " + (got[0] == 0) + " " + (got[1] != 0) + " "
        + sl.tryUnlockRead() + " " + sl.tryUnlockRead() + " " + plain(sl));
    int reads = 0;
    long[] stamps = new long[300];
    for (; reads < stamps.length; reads++) {
      stamps[reads] = sl.readLock();
    }
    System.out.println("stamped many reads " + sl.getReadLockCount() + " " + plain(sl));
    for (int i = 0; i < reads; i++) {
      sl.unlockRead(stamps[i]);
    }
    System.out.println("stamped after many " + plain(sl) + " " + sl.isReadLocked());
    Lock rl = sl.asReadLock();
    Lock wl = sl.asWriteLock();
    ReadWriteLock rwl = sl.asReadWriteLock();
    rl.lock();
    System.out.println("stamped views " + (rwl.readLock() == rl) + " " + (rwl.writeLock() == wl)
        + " " + (sl.asReadLock() == rl) + " " + wl.tryLock() + " " + rl.tryLock() + " "
        + sl.getReadLockCount());
    rl.unlock();
    rl.unlock();
    show("stamped view unlock when free", new Step() {
      public Object run() {
        sl.asReadLock().unlock();
        return "unlocked";
      }
    });
    show("stamped view condition", new Step() {
      public Object run() {
        return sl.asWriteLock().newCondition();
      }
    });
    wl.lock();
    System.out.println("stamped write view " + plain(sl) + " "
        + rl.tryLock(1, TimeUnit.MILLISECONDS));
    wl.unlock();
    // An interrupted writer waiting behind a reader.
    final String[] outcome = new String[1];
    final long reader = sl.readLock();
    Thread writer = new Thread() {
      public void run() {
        try {
          sl.writeLockInterruptibly();
          outcome[0] = "locked";
        } catch (InterruptedException e) {
          outcome[0] = "interrupted";
        }
      }
    };
    writer.start();
    settle(writer);
    writer.interrupt();
    writer.join();
    sl.unlockRead(reader);
    System.out.println("stamped writer " + outcome[0] + " " + plain(sl));
  }

  static void parking() throws Exception {
    LockSupport.unpark(Thread.currentThread());
    LockSupport.park();
    LockSupport.unpark(Thread.currentThread());
    LockSupport.park("blocker");
    LockSupport.parkNanos(1000000L);
    LockSupport.parkNanos("blocker", 1000000L);
    LockSupport.parkNanos(-1);
    LockSupport.parkUntil(System.currentTimeMillis() + 2);
    LockSupport.parkUntil("blocker", System.currentTimeMillis() - 2);
    LockSupport.unpark(null);
    System.out.println("parks returned, blocker " + LockSupport.getBlocker(Thread.currentThread()));
    final String blocker = "the blocker";
    final boolean[] flags = new boolean[2];
    Thread parked = new Thread() {
      public void run() {
        LockSupport.park(blocker);
        flags[0] = Thread.currentThread().isInterrupted();
        LockSupport.park(blocker);
        flags[1] = Thread.interrupted();
      }
    };
    parked.start();
    while (LockSupport.getBlocker(parked) == null) {
      Thread.yield();
    }
    System.out.println("parked on " + LockSupport.getBlocker(parked));
    parked.interrupt();
    parked.join();
    System.out.println("interrupted park: flag kept " + flags[0] + ", second park returned at once "
        + flags[1] + ", blocker after " + LockSupport.getBlocker(parked));
    show("getBlocker(null)", new Step() {
      public Object run() {
        return LockSupport.getBlocker(null);
      }
    });
  }

  /** A non-reentrant mutex and a one-shot latch over the two synchronizers. */
  static final class Mutex extends AbstractQueuedSynchronizer {
    private static final long serialVersionUID = 1L;

    protected boolean tryAcquire(int arg) {
      if (compareAndSetState(0, 1)) {
        setExclusiveOwnerThread(Thread.currentThread());
        return true;
      }
      return false;
    }

    protected boolean tryRelease(int arg) {
      if (getState() == 0) {
        throw new IllegalMonitorStateException("not locked");
      }
      setExclusiveOwnerThread(null);
      setState(0);
      return true;
    }

    protected boolean isHeldExclusively() {
      return getState() == 1 && getExclusiveOwnerThread() == Thread.currentThread();
    }

    protected int tryAcquireShared(int arg) {
      return getState() == 0 ? 1 : -1;
    }

    protected boolean tryReleaseShared(int arg) {
      return true;
    }
  }

  static final class LongGate extends AbstractQueuedLongSynchronizer {
    private static final long serialVersionUID = 1L;

    LongGate() {
      setState(1L << 40);
    }

    protected long tryAcquireShared(long arg) {
      return getState() == 0 ? 1 : -1;
    }

    protected boolean tryReleaseShared(long arg) {
      for (;;) {
        long s = getState();
        if (s == 0) {
          return false;
        }
        long next = Math.max(0, s - arg);
        if (compareAndSetState(s, next)) {
          return next == 0;
        }
      }
    }

    protected boolean tryAcquire(long arg) {
      return compareAndSetState(0, arg);
    }

    protected boolean tryRelease(long arg) {
      setState(0);
      return true;
    }

    protected boolean isHeldExclusively() {
      return getState() != 0;
    }

    long state() {
      return getState();
    }
  }

  static void synchronizers() throws Exception {
    final Mutex m = new Mutex();
    System.out.println("mutex " + plain(m) + " " + m.hasContended() + " " + m.hasQueuedThreads()
        + " " + m.getFirstQueuedThread() + " " + m.hasQueuedPredecessors());
    m.acquire(1);
    final boolean[] got = new boolean[2];
    final boolean[] timedDone = new boolean[1];
    Thread t = new Thread("second") {
      public void run() {
        try {
          got[0] = m.tryAcquireNanos(1, 2000000L);
          got[1] = m.tryAcquireSharedNanos(1, 2000000L);
        } catch (InterruptedException e) {
          got[0] = true;
        }
        timedDone[0] = true;
        m.acquire(1);
        m.release(1);
      }
    };
    t.start();
    for (;;) {
      if (m.hasQueuedThreads() && m.getQueueLength() == 1 && !m.isQueued(Thread.currentThread())
          && m.getFirstQueuedThread() == t && timedDone[0]) {
        break;
      }
      Thread.sleep(1);
    }
    System.out.println("mutex contended " + plain(m) + " " + m.hasContended() + " "
        + m.getQueuedThreads().size() + " " + m.getExclusiveQueuedThreads().size() + " "
        + m.getSharedQueuedThreads().size() + " " + got[0] + " " + got[1]);
    AbstractQueuedSynchronizer.ConditionObject c = m.new ConditionObject();
    System.out.println("mutex condition " + m.owns(c) + " " + m.hasWaiters(c) + " "
        + m.getWaitQueueLength(c) + " " + m.getWaitingThreads(c).size() + " "
        + new Mutex().owns(c));
    m.release(1);
    t.join();
    show("mutex release when free", new Step() {
      public Object run() {
        return m.release(1);
      }
    });
    final Mutex other = new Mutex();
    show("mutex condition of another", new Step() {
      public Object run() {
        return other.hasWaiters(m.new ConditionObject());
      }
    });
    show("plain synchronizer", new Step() {
      public Object run() throws Exception {
        return new AbstractQueuedSynchronizer() {
          private static final long serialVersionUID = 1L;
        }.tryAcquireNanos(1, 1);
      }
    });
    final LongGate g = new LongGate();
    final AtomicInteger passed = new AtomicInteger();
    Thread[] waiters = new Thread[4];
    for (int i = 0; i < waiters.length; i++) {
      waiters[i] = new Thread() {
        public void run() {
          try {
            g.acquireSharedInterruptibly(1);
            passed.incrementAndGet();
          } catch (InterruptedException e) {
            passed.addAndGet(100);
          }
        }
      };
      waiters[i].start();
    }
    until(new Check() {
      public boolean holds() {
        return g.getQueueLength() == 4;
      }
    });
    System.out.println("long gate " + plain(g) + " " + g.getQueueLength() + " "
        + g.getSharedQueuedThreads().size() + " " + g.tryAcquireSharedNanos(1, 1000000L));
    g.releaseShared(1L << 39);
    System.out.println("long gate half " + g.state() + " " + passed.get());
    g.releaseShared(1L << 39);
    for (Thread w : waiters) {
      w.join();
    }
    System.out.println("long gate open " + plain(g) + " " + passed.get() + " "
        + g.hasQueuedThreads() + " " + g.releaseShared(1));
    AbstractQueuedLongSynchronizer.ConditionObject lc = g.new ConditionObject();
    g.acquire(7);
    System.out.println("long gate exclusive " + g.state() + " " + lc.await(1, TimeUnit.MILLISECONDS)
        + " " + g.owns(lc) + " " + g.hasWaiters(lc));
    g.release(7);
  }

  static void race(final int threads, final int ops) throws Exception {
    final ReentrantLock unfair = new ReentrantLock();
    final ReentrantLock fair = new ReentrantLock(true);
    final ReentrantReadWriteLock rw = new ReentrantReadWriteLock();
    final ReentrantReadWriteLock fairRw = new ReentrantReadWriteLock(true);
    final StampedLock sl = new StampedLock();
    final Mutex mutex = new Mutex();
    final long[] counts = new long[4];
    final long[][] pairs = new long[3][2];
    final AtomicInteger broken = new AtomicInteger();
    final AtomicInteger validated = new AtomicInteger();
    Thread[] all = new Thread[threads];
    for (int t = 0; t < threads; t++) {
      final int id = t;
      all[t] = new Thread("racer-" + t) {
        public void run() {
          for (int k = 0; k < ops; k++) {
            unfair.lock();
            try {
              counts[0]++;
            } finally {
              unfair.unlock();
            }
            if ((k & 3) == 0) {
              fair.lock();
              counts[1]++;
              fair.unlock();
            }
            mutex.acquire(1);
            counts[2]++;
            mutex.release(1);
            ReentrantReadWriteLock l = (k & 1) == 0 ? rw : fairRw;
            long[] pair = pairs[(k & 1)];
            if ((k + id) % 4 == 0) {
              l.writeLock().lock();
              pair[0]++;
              pair[1]++;
              l.writeLock().unlock();
            } else {
              l.readLock().lock();
              if (pair[0] != pair[1]) {
                broken.incrementAndGet();
              }
              l.readLock().unlock();
            }
            if ((k + id) % 3 == 0) {
              long w = sl.writeLock();
              pairs[2][0]++;
              pairs[2][1]++;
              sl.unlockWrite(w);
            } else if ((k & 1) == 0) {
              long s = sl.tryOptimisticRead();
              long a = pairs[2][0];
              long b = pairs[2][1];
              if (!sl.validate(s)) {
                s = sl.readLock();
                a = pairs[2][0];
                b = pairs[2][1];
                sl.unlockRead(s);
              } else {
                validated.incrementAndGet();
              }
              if (a != b) {
                broken.incrementAndGet();
              }
            } else {
              long s = sl.readLock();
              if (pairs[2][0] != pairs[2][1]) {
                broken.incrementAndGet();
              }
              sl.unlockRead(s);
            }
            PROGRESS.incrementAndGet();
          }
        }
      };
    }
    for (Thread t : all) {
      t.start();
    }
    for (Thread t : all) {
      t.join();
    }
    long expectedWrites0 = 0;
    long expectedWrites1 = 0;
    long expectedStamped = 0;
    for (int id = 0; id < threads; id++) {
      for (int k = 0; k < ops; k++) {
        if ((k + id) % 4 == 0) {
          if ((k & 1) == 0) {
            expectedWrites0++;
          } else {
            expectedWrites1++;
          }
        }
        if ((k + id) % 3 == 0) {
          expectedStamped++;
        }
      }
    }
    System.out.println("raced " + threads + " x " + ops + ": unfair " + counts[0] + " fair "
        + counts[1] + " mutex " + counts[2] + " rw " + pairs[0][0] + "/" + pairs[0][1]
        + " fair rw " + pairs[1][0] + "/" + pairs[1][1] + " stamped " + pairs[2][0] + "/"
        + pairs[2][1] + " broken " + broken.get());
    System.out.println("expected " + (long) threads * ops + " " + (long) threads * ((ops + 3) / 4)
        + " rw " + expectedWrites0 + " fair rw " + expectedWrites1 + " stamped " + expectedStamped
        + "; free " + !unfair.isLocked() + " " + !fair.isLocked() + " " + rw.getReadLockCount()
        + " " + fairRw.getReadLockCount() + " " + plain(sl) + " " + plain(mutex));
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
    int ops = args.length > 1 ? Integer.parseInt(args[1]) : 5000;
    if (args.length == 0) {
      timeUnits();
      PROGRESS.incrementAndGet();
      exceptions();
      reentrant(false);
      PROGRESS.incrementAndGet();
      reentrant(true);
      PROGRESS.incrementAndGet();
      readWrite(false);
      readWrite(true);
      PROGRESS.incrementAndGet();
      stamped();
      PROGRESS.incrementAndGet();
      parking();
      synchronizers();
      PROGRESS.incrementAndGet();
    }
    race(threads, ops);
  }
}
