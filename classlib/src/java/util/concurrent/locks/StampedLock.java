package java.util.concurrent.locks;

import java.util.concurrent.TimeUnit;
import sun.misc.Unsafe;

/**
 * A lock of three modes whose acquisitions answer stamps: writing (exclusive), reading
 * (shared) and optimistic reading (no lock: a stamp that validate later confirms no write came
 * between). Not reentrant.
 *
 * <p>The state's low 7 bits count readers (past 126 the excess goes to readerOverflow, under
 * this lock's monitor), bit 7 is the write bit, and the bits above are a version that each
 * write release advances. Threads that must wait do so on the monitor; a releaser notifies
 * when the count of waiters says someone waits. Blocking readers let a waiting writer go first.
 */
public class StampedLock implements java.io.Serializable {
  private static final long serialVersionUID = -6001602636862214147L;
  private static final Unsafe U = Unsafe.getUnsafe();
  private static final long STATE;

  static {
    try {
      STATE = U.objectFieldOffset(StampedLock.class.getDeclaredField("state"));
    } catch (NoSuchFieldException e) {
      throw new Error(e);
    }
  }

  private static final long RBITS = 127L;
  private static final long RFULL = 126L;
  private static final long WBIT = 128L;
  private static final long ABITS = RBITS | WBIT;
  private static final long SBITS = ~RBITS;
  private static final long ORIGIN = WBIT << 1;

  private transient volatile long state = ORIGIN;
  // Guarded by this lock's monitor.
  private transient int readerOverflow;
  private transient volatile int waiters;
  // Changed under the monitor.
  private transient volatile int writersWaiting;

  private transient ReadLockView readLockView;
  private transient WriteLockView writeLockView;
  private transient ReadWriteLockView readWriteLockView;

  public StampedLock() {}

  private boolean cas(long expect, long update) {
    return U.compareAndSwapLong(this, STATE, expect, update);
  }

  /** The state after a write release of write stamp s: the next version, never zero. */
  private static long afterWrite(long s) {
    long next = s + WBIT;
    return next == 0L ? ORIGIN : next;
  }

  private void wake() {
    if (waiters > 0) {
      synchronized (this) {
        notifyAll();
      }
    }
  }

  // ---- Attempts that never wait: each answers a stamp, or 0 ----

  private long attemptWrite() {
    long s = state;
    if ((s & ABITS) == 0L && cas(s, s + WBIT)) {
      return s + WBIT;
    }
    return 0L;
  }

  private long attemptRead() {
    for (;;) {
      long s = state;
      long m = s & ABITS;
      if (m >= WBIT) {
        return 0L;
      }
      if (m < RFULL) {
        if (cas(s, s + 1L)) {
          return s + 1L;
        }
      } else {
        synchronized (this) {
          if (state == s) {
            readerOverflow++;
            return s;
          }
        }
      }
    }
  }

  /**
   * Acquires in one mode by waiting on the monitor: deadline 0 waits forever; interruptible
   * waits raise InterruptedException, the others keep the interrupt for the caller. 0 when the
   * deadline passes. A reader that finds writers waiting first stands back for a millisecond,
   * then takes the lock if it can (so that a thread already reading never waits for ever
   * behind a writer that waits for it).
   */
  private long acquire(boolean write, boolean interruptible, long deadline)
      throws InterruptedException {
    boolean interrupted = false;
    boolean stoodBack = false;
    if (write) {
      synchronized (this) {
        writersWaiting++;
      }
    }
    synchronized (this) {
      waiters++;
      try {
        for (;;) {
          boolean standBack = !write && !stoodBack && writersWaiting > 0;
          long stamp = write ? attemptWrite() : standBack ? 0L : attemptRead();
          if (stamp != 0L) {
            return stamp;
          }
          long waitNanos = standBack ? 1000000L : 0L;
          if (deadline != 0L) {
            long left = deadline - System.nanoTime();
            if (left <= 0L) {
              return write ? 0L : attemptRead();
            }
            waitNanos = waitNanos == 0L ? left : Math.min(waitNanos, left);
          }
          stoodBack = standBack;
          try {
            if (waitNanos == 0L) {
              wait();
            } else {
              wait(waitNanos / 1000000L, (int) (waitNanos % 1000000L));
            }
          } catch (InterruptedException e) {
            if (interruptible) {
              throw e;
            }
            interrupted = true;
          }
        }
      } finally {
        waiters--;
        if (write) {
          writersWaiting--;
          // Readers that stood back for this writer may go now.
          notifyAll();
        }
        if (interrupted) {
          Thread.currentThread().interrupt();
        }
      }
    }
  }

  private static long deadlineOf(long time, TimeUnit unit) {
    long nanos = unit.toNanos(time);
    long d = System.nanoTime() + nanos;
    return d == 0L ? 1L : d;
  }

  private long acquireUninterruptibly(boolean write) {
    try {
      return acquire(write, false, 0L);
    } catch (InterruptedException e) {
      throw new InternalError(e);
    }
  }

  // ---- Writing ----

  public long writeLock() {
    long stamp = attemptWrite();
    return stamp != 0L ? stamp : acquireUninterruptibly(true);
  }

  public long tryWriteLock() {
    return attemptWrite();
  }

  public long tryWriteLock(long time, TimeUnit unit) throws InterruptedException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    long stamp = attemptWrite();
    if (stamp != 0L || unit.toNanos(time) <= 0L) {
      return stamp;
    }
    return acquire(true, true, deadlineOf(time, unit));
  }

  public long writeLockInterruptibly() throws InterruptedException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    long stamp = attemptWrite();
    return stamp != 0L ? stamp : acquire(true, true, 0L);
  }

  // ---- Reading ----

  public long readLock() {
    long stamp = writersWaiting == 0 ? attemptRead() : 0L;
    return stamp != 0L ? stamp : acquireUninterruptibly(false);
  }

  public long tryReadLock() {
    return attemptRead();
  }

  public long tryReadLock(long time, TimeUnit unit) throws InterruptedException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    long stamp = attemptRead();
    if (stamp != 0L || unit.toNanos(time) <= 0L) {
      return stamp;
    }
    return acquire(false, true, deadlineOf(time, unit));
  }

  public long readLockInterruptibly() throws InterruptedException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    long stamp = writersWaiting == 0 ? attemptRead() : 0L;
    return stamp != 0L ? stamp : acquire(false, true, 0L);
  }

  public long tryOptimisticRead() {
    long s = state;
    return (s & WBIT) == 0L ? s & SBITS : 0L;
  }

  public boolean validate(long stamp) {
    U.loadFence();
    return (stamp & SBITS) == (state & SBITS);
  }

  // ---- Releasing ----

  public void unlockWrite(long stamp) {
    long s = state;
    if (s != stamp || (stamp & WBIT) == 0L) {
      throw new IllegalMonitorStateException();
    }
    state = afterWrite(s);
    wake();
  }

  /** Drops one read hold; false when no reader holds. */
  private boolean releaseRead() {
    for (;;) {
      long s = state;
      long m = s & ABITS;
      if (m == 0L || m >= WBIT) {
        return false;
      }
      if (m < RFULL) {
        if (cas(s, s - 1L)) {
          if (m == 1L) {
            wake();
          }
          return true;
        }
      } else {
        synchronized (this) {
          if (state == s) {
            if (readerOverflow > 0) {
              readerOverflow--;
              return true;
            }
            if (cas(s, s - 1L)) {
              return true;
            }
          }
        }
      }
    }
  }

  public void unlockRead(long stamp) {
    long s = state;
    if ((s & SBITS) != (stamp & SBITS) || (stamp & ABITS) == 0L || (stamp & WBIT) != 0L
        || !releaseRead()) {
      throw new IllegalMonitorStateException();
    }
  }

  public void unlock(long stamp) {
    if ((stamp & WBIT) != 0L) {
      unlockWrite(stamp);
    } else {
      unlockRead(stamp);
    }
  }

  // ---- Conversions ----

  public long tryConvertToWriteLock(long stamp) {
    long a = stamp & ABITS;
    for (;;) {
      long s = state;
      if ((s & SBITS) != (stamp & SBITS)) {
        return 0L;
      }
      long m = s & ABITS;
      if (a == 0L) {
        if (m != 0L) {
          return 0L;
        }
        if (cas(s, s + WBIT)) {
          return s + WBIT;
        }
      } else if (m == WBIT) {
        return a == WBIT ? stamp : 0L;
      } else if (a != WBIT && m == 1L) {
        if (cas(s, s - 1L + WBIT)) {
          return s - 1L + WBIT;
        }
      } else {
        return 0L;
      }
    }
  }

  public long tryConvertToReadLock(long stamp) {
    long a = stamp & ABITS;
    for (;;) {
      long s = state;
      if ((s & SBITS) != (stamp & SBITS)) {
        return 0L;
      }
      long m = s & ABITS;
      if (a == 0L) {
        if (m >= WBIT) {
          return 0L;
        }
        long r = attemptRead();
        if (r == 0L || (r & SBITS) == (stamp & SBITS)) {
          return r;
        }
        releaseRead();
        return 0L;
      } else if (m == WBIT) {
        if (a != WBIT) {
          return 0L;
        }
        long next = afterWrite(s) + 1L;
        state = next;
        wake();
        return next;
      } else if (a != WBIT && m != 0L) {
        return stamp;
      } else {
        return 0L;
      }
    }
  }

  public long tryConvertToOptimisticRead(long stamp) {
    long a = stamp & ABITS;
    U.loadFence();
    long s = state;
    if ((s & SBITS) != (stamp & SBITS)) {
      return 0L;
    }
    long m = s & ABITS;
    if (a == 0L) {
      return m >= WBIT ? 0L : stamp;
    } else if (m == WBIT) {
      if (a != WBIT) {
        return 0L;
      }
      long next = afterWrite(s);
      state = next;
      wake();
      return next & SBITS;
    } else if (a != WBIT && m != 0L && releaseRead()) {
      return state & SBITS;
    }
    return 0L;
  }

  public boolean tryUnlockWrite() {
    long s = state;
    if ((s & WBIT) == 0L) {
      return false;
    }
    state = afterWrite(s);
    wake();
    return true;
  }

  public boolean tryUnlockRead() {
    return releaseRead();
  }

  // ---- State ----

  public boolean isWriteLocked() {
    return (state & WBIT) != 0L;
  }

  public boolean isReadLocked() {
    long m = state & ABITS;
    return m != 0L && m < WBIT;
  }

  public int getReadLockCount() {
    long s = state;
    long m = s & ABITS;
    if (m >= WBIT) {
      return 0;
    }
    if (m < RFULL) {
      return (int) m;
    }
    synchronized (this) {
      return (int) (state & RBITS) + readerOverflow;
    }
  }

  public String toString() {
    long s = state;
    return super.toString()
        + ((s & ABITS) == 0L
                ? "[Unlocked]"
                : (s & WBIT) != 0L ? "[Write-locked]" : "[Read-locks:" + getReadLockCount() + "]");
  }

  // ---- Views ----

  public Lock asReadLock() {
    ReadLockView v = readLockView;
    return v != null ? v : (readLockView = new ReadLockView());
  }

  public Lock asWriteLock() {
    WriteLockView v = writeLockView;
    return v != null ? v : (writeLockView = new WriteLockView());
  }

  public ReadWriteLock asReadWriteLock() {
    ReadWriteLockView v = readWriteLockView;
    return v != null ? v : (readWriteLockView = new ReadWriteLockView());
  }

  final class ReadLockView implements Lock {
    public void lock() {
      readLock();
    }

    public void lockInterruptibly() throws InterruptedException {
      readLockInterruptibly();
    }

    public boolean tryLock() {
      return tryReadLock() != 0L;
    }

    public boolean tryLock(long time, TimeUnit unit) throws InterruptedException {
      return tryReadLock(time, unit) != 0L;
    }

    public void unlock() {
      if (!releaseRead()) {
        throw new IllegalMonitorStateException();
      }
    }

    public Condition newCondition() {
      throw new UnsupportedOperationException();
    }
  }

  final class WriteLockView implements Lock {
    public void lock() {
      writeLock();
    }

    public void lockInterruptibly() throws InterruptedException {
      writeLockInterruptibly();
    }

    public boolean tryLock() {
      return tryWriteLock() != 0L;
    }

    public boolean tryLock(long time, TimeUnit unit) throws InterruptedException {
      return tryWriteLock(time, unit) != 0L;
    }

    public void unlock() {
      if (!tryUnlockWrite()) {
        throw new IllegalMonitorStateException();
      }
    }

    public Condition newCondition() {
      throw new UnsupportedOperationException();
    }
  }

  final class ReadWriteLockView implements ReadWriteLock {
    public Lock readLock() {
      return asReadLock();
    }

    public Lock writeLock() {
      return asWriteLock();
    }
  }
}
