package java.util.concurrent.locks;

import java.util.Collection;
import java.util.IdentityHashMap;
import java.util.concurrent.TimeUnit;

/**
 * A pair of reentrant locks over one synchronizer: the state's high 16 bits count read holds
 * (of every thread) and its low 16 bits the writer's holds, so each kind holds at most 65535
 * times. The writer may take the read lock too (and so downgrade); a reader cannot upgrade.
 * In the fair form both kinds queue behind any waiting thread; in the default one a writer
 * barges and a reader yields only to a writer at the head of the queue.
 */
public class ReentrantReadWriteLock implements ReadWriteLock, java.io.Serializable {
  private static final long serialVersionUID = -6992448646407690164L;

  private final ReentrantReadWriteLock.ReadLock readerLock;
  private final ReentrantReadWriteLock.WriteLock writerLock;
  final Sync sync;

  abstract static class Sync extends AbstractQueuedSynchronizer {
    private static final long serialVersionUID = 6317671515068378041L;

    static final int SHARED_SHIFT = 16;
    static final int SHARED_UNIT = 1 << SHARED_SHIFT;
    static final int MAX_COUNT = (1 << SHARED_SHIFT) - 1;
    static final int EXCLUSIVE_MASK = (1 << SHARED_SHIFT) - 1;

    static int sharedCount(int c) {
      return c >>> SHARED_SHIFT;
    }

    static int exclusiveCount(int c) {
      return c & EXCLUSIVE_MASK;
    }

    // Each thread's read holds: the first reader's in two fields that only it touches, the
    // others' in a map under its own monitor, their entries removed when they reach zero.
    private transient volatile Thread firstReader;
    private transient int firstReaderHoldCount;
    private final transient IdentityHashMap<Thread, int[]> readHolds =
        new IdentityHashMap<Thread, int[]>();

    abstract boolean readerShouldBlock();

    abstract boolean writerShouldBlock();

    /** Counts a read hold of the current thread, after the state took it. */
    private void countRead(Thread current, int sharedBefore) {
      if (sharedBefore == 0) {
        firstReader = current;
        firstReaderHoldCount = 1;
      } else if (firstReader == current) {
        firstReaderHoldCount++;
      } else {
        synchronized (readHolds) {
          int[] n = readHolds.get(current);
          if (n == null) {
            readHolds.put(current, new int[] {1});
          } else {
            n[0]++;
          }
        }
      }
    }

    /** The current thread's read holds. */
    final int readHoldsOf(Thread current) {
      if (firstReader == current) {
        return firstReaderHoldCount;
      }
      synchronized (readHolds) {
        int[] n = readHolds.get(current);
        return n == null ? 0 : n[0];
      }
    }

    /** Drops one read hold of the current thread; IllegalMonitorStateException if it has none. */
    private void uncountRead(Thread current) {
      if (firstReader == current) {
        if (--firstReaderHoldCount == 0) {
          firstReader = null;
        }
        return;
      }
      synchronized (readHolds) {
        int[] n = readHolds.get(current);
        if (n == null) {
          throw new IllegalMonitorStateException(
              "attempt to unlock read lock, not locked by current thread");
        }
        if (--n[0] == 0) {
          readHolds.remove(current);
        }
      }
    }

    protected final boolean tryRelease(int releases) {
      if (!isHeldExclusively()) {
        throw new IllegalMonitorStateException();
      }
      int next = getState() - releases;
      boolean free = exclusiveCount(next) == 0;
      if (free) {
        setExclusiveOwnerThread(null);
      }
      setState(next);
      return free;
    }

    protected final boolean tryAcquire(int acquires) {
      Thread current = Thread.currentThread();
      int c = getState();
      int w = exclusiveCount(c);
      if (c != 0) {
        if (w == 0 || current != getExclusiveOwnerThread()) {
          return false;
        }
        if (w + exclusiveCount(acquires) > MAX_COUNT) {
          throw new Error("Maximum lock count exceeded");
        }
        setState(c + acquires);
        return true;
      }
      if (writerShouldBlock() || !compareAndSetState(c, c + acquires)) {
        return false;
      }
      setExclusiveOwnerThread(current);
      return true;
    }

    protected final boolean tryReleaseShared(int unused) {
      uncountRead(Thread.currentThread());
      for (;;) {
        int c = getState();
        int next = c - SHARED_UNIT;
        if (compareAndSetState(c, next)) {
          return next == 0;
        }
      }
    }

    protected final int tryAcquireShared(int unused) {
      Thread current = Thread.currentThread();
      for (;;) {
        int c = getState();
        if (exclusiveCount(c) != 0) {
          if (getExclusiveOwnerThread() != current) {
            return -1;
          }
        } else if (readerShouldBlock() && readHoldsOf(current) == 0) {
          // A thread that already reads goes on, or it would wait behind a writer that waits
          // for it.
          return -1;
        }
        int r = sharedCount(c);
        if (r == MAX_COUNT) {
          throw new Error("Maximum lock count exceeded");
        }
        if (compareAndSetState(c, c + SHARED_UNIT)) {
          countRead(current, r);
          return 1;
        }
      }
    }

    /** The write lock's tryLock: barges whatever the fairness. */
    final boolean tryWriteLock() {
      Thread current = Thread.currentThread();
      int c = getState();
      if (c != 0) {
        int w = exclusiveCount(c);
        if (w == 0 || current != getExclusiveOwnerThread()) {
          return false;
        }
        if (w == MAX_COUNT) {
          throw new Error("Maximum lock count exceeded");
        }
      }
      if (!compareAndSetState(c, c + 1)) {
        return false;
      }
      setExclusiveOwnerThread(current);
      return true;
    }

    /** The read lock's tryLock: barges whatever the fairness. */
    final boolean tryReadLock() {
      Thread current = Thread.currentThread();
      for (;;) {
        int c = getState();
        if (exclusiveCount(c) != 0 && getExclusiveOwnerThread() != current) {
          return false;
        }
        int r = sharedCount(c);
        if (r == MAX_COUNT) {
          throw new Error("Maximum lock count exceeded");
        }
        if (compareAndSetState(c, c + SHARED_UNIT)) {
          countRead(current, r);
          return true;
        }
      }
    }

    protected final boolean isHeldExclusively() {
      return getExclusiveOwnerThread() == Thread.currentThread();
    }

    final ConditionObject newCondition() {
      return new ConditionObject();
    }

    final Thread getOwner() {
      return exclusiveCount(getState()) == 0 ? null : getExclusiveOwnerThread();
    }

    final int getReadLockCount() {
      return sharedCount(getState());
    }

    final boolean isWriteLocked() {
      return exclusiveCount(getState()) != 0;
    }

    final int getWriteHoldCount() {
      return isHeldExclusively() ? exclusiveCount(getState()) : 0;
    }

    final int getReadHoldCount() {
      return getReadLockCount() == 0 ? 0 : readHoldsOf(Thread.currentThread());
    }

    final int getCount() {
      return getState();
    }
  }

  static final class NonfairSync extends Sync {
    private static final long serialVersionUID = -8159625535654395037L;

    boolean writerShouldBlock() {
      return false;
    }

    boolean readerShouldBlock() {
      return apparentlyFirstQueuedIsExclusive();
    }
  }

  static final class FairSync extends Sync {
    private static final long serialVersionUID = -2274990926593161451L;

    boolean writerShouldBlock() {
      return hasQueuedPredecessors();
    }

    boolean readerShouldBlock() {
      return hasQueuedPredecessors();
    }
  }

  public ReentrantReadWriteLock() {
    this(false);
  }

  public ReentrantReadWriteLock(boolean fair) {
    sync = fair ? new FairSync() : new NonfairSync();
    readerLock = new ReadLock(this);
    writerLock = new WriteLock(this);
  }

  public ReentrantReadWriteLock.WriteLock writeLock() {
    return writerLock;
  }

  public ReentrantReadWriteLock.ReadLock readLock() {
    return readerLock;
  }

  /** The lock for readers. */
  public static class ReadLock implements Lock, java.io.Serializable {
    private static final long serialVersionUID = -5992448646407690164L;
    private final Sync sync;

    protected ReadLock(ReentrantReadWriteLock lock) {
      sync = lock.sync;
    }

    public void lock() {
      sync.acquireShared(1);
    }

    public void lockInterruptibly() throws InterruptedException {
      sync.acquireSharedInterruptibly(1);
    }

    public boolean tryLock() {
      return sync.tryReadLock();
    }

    public boolean tryLock(long timeout, TimeUnit unit) throws InterruptedException {
      return sync.tryAcquireSharedNanos(1, unit.toNanos(timeout));
    }

    public void unlock() {
      sync.releaseShared(1);
    }

    public Condition newCondition() {
      throw new UnsupportedOperationException();
    }

    public String toString() {
      return super.toString() + "[Read locks = " + sync.getReadLockCount() + "]";
    }
  }

  /** The lock for the writer. */
  public static class WriteLock implements Lock, java.io.Serializable {
    private static final long serialVersionUID = -4992448646407690164L;
    private final Sync sync;

    protected WriteLock(ReentrantReadWriteLock lock) {
      sync = lock.sync;
    }

    public void lock() {
      sync.acquire(1);
    }

    public void lockInterruptibly() throws InterruptedException {
      sync.acquireInterruptibly(1);
    }

    public boolean tryLock() {
      return sync.tryWriteLock();
    }

    public boolean tryLock(long timeout, TimeUnit unit) throws InterruptedException {
      return sync.tryAcquireNanos(1, unit.toNanos(timeout));
    }

    public void unlock() {
      sync.release(1);
    }

    public Condition newCondition() {
      return sync.newCondition();
    }

    public String toString() {
      Thread o = sync.getOwner();
      return super.toString()
          + (o == null ? "[Unlocked]" : "[Locked by thread " + o.getName() + "]");
    }

    public boolean isHeldByCurrentThread() {
      return sync.isHeldExclusively();
    }

    public int getHoldCount() {
      return sync.getWriteHoldCount();
    }
  }

  public final boolean isFair() {
    return sync instanceof FairSync;
  }

  protected Thread getOwner() {
    return sync.getOwner();
  }

  public int getReadLockCount() {
    return sync.getReadLockCount();
  }

  public boolean isWriteLocked() {
    return sync.isWriteLocked();
  }

  public boolean isWriteLockedByCurrentThread() {
    return sync.isHeldExclusively();
  }

  public int getWriteHoldCount() {
    return sync.getWriteHoldCount();
  }

  public int getReadHoldCount() {
    return sync.getReadHoldCount();
  }

  protected Collection<Thread> getQueuedWriterThreads() {
    return sync.getExclusiveQueuedThreads();
  }

  protected Collection<Thread> getQueuedReaderThreads() {
    return sync.getSharedQueuedThreads();
  }

  public final boolean hasQueuedThreads() {
    return sync.hasQueuedThreads();
  }

  public final boolean hasQueuedThread(Thread thread) {
    return sync.isQueued(thread);
  }

  public final int getQueueLength() {
    return sync.getQueueLength();
  }

  protected Collection<Thread> getQueuedThreads() {
    return sync.getQueuedThreads();
  }

  private AbstractQueuedSynchronizer.ConditionObject own(Condition condition) {
    if (condition == null) {
      throw new NullPointerException();
    }
    if (!(condition instanceof AbstractQueuedSynchronizer.ConditionObject)) {
      throw new IllegalArgumentException("not owner");
    }
    return (AbstractQueuedSynchronizer.ConditionObject) condition;
  }

  public boolean hasWaiters(Condition condition) {
    return sync.hasWaiters(own(condition));
  }

  public int getWaitQueueLength(Condition condition) {
    return sync.getWaitQueueLength(own(condition));
  }

  protected Collection<Thread> getWaitingThreads(Condition condition) {
    return sync.getWaitingThreads(own(condition));
  }

  public String toString() {
    int c = sync.getCount();
    return super.toString() + "[Write locks = " + Sync.exclusiveCount(c) + ", Read locks = "
        + Sync.sharedCount(c) + "]";
  }
}
