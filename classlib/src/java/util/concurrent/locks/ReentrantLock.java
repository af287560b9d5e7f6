package java.util.concurrent.locks;

import java.util.Collection;
import java.util.concurrent.TimeUnit;

/**
 * A mutual-exclusion lock that its owner may take again; the state counts its holds. The fair
 * form lets the longest-waiting thread in first; the default one lets a newcomer take a free
 * lock even while others wait.
 */
public class ReentrantLock implements Lock, java.io.Serializable {
  private static final long serialVersionUID = 7373984872572414699L;

  private final Sync sync;

  abstract static class Sync extends AbstractQueuedSynchronizer {
    private static final long serialVersionUID = -5179523762034025860L;

    abstract void lock();

    /** Takes the lock if it is free or already the caller's, ignoring any queue. */
    final boolean nonfairTryAcquire(int acquires) {
      Thread current = Thread.currentThread();
      int c = getState();
      if (c == 0) {
        if (compareAndSetState(0, acquires)) {
          setExclusiveOwnerThread(current);
          return true;
        }
      } else if (current == getExclusiveOwnerThread()) {
        int next = c + acquires;
        if (next < 0) {
          throw new Error("Maximum lock count exceeded");
        }
        setState(next);
        return true;
      }
      return false;
    }

    protected final boolean tryRelease(int releases) {
      int c = getState() - releases;
      if (Thread.currentThread() != getExclusiveOwnerThread()) {
        throw new IllegalMonitorStateException();
      }
      boolean free = c == 0;
      if (free) {
        setExclusiveOwnerThread(null);
      }
      setState(c);
      return free;
    }

    protected final boolean isHeldExclusively() {
      return getExclusiveOwnerThread() == Thread.currentThread();
    }

    final ConditionObject newCondition() {
      return new ConditionObject();
    }

    final Thread getOwner() {
      return getState() == 0 ? null : getExclusiveOwnerThread();
    }

    final int getHoldCount() {
      return isHeldExclusively() ? getState() : 0;
    }

    final boolean isLocked() {
      return getState() != 0;
    }
  }

  static final class NonfairSync extends Sync {
    private static final long serialVersionUID = 7316153563782823691L;

    final void lock() {
      if (compareAndSetState(0, 1)) {
        setExclusiveOwnerThread(Thread.currentThread());
      } else {
        acquire(1);
      }
    }

    protected final boolean tryAcquire(int acquires) {
      return nonfairTryAcquire(acquires);
    }
  }

  static final class FairSync extends Sync {
    private static final long serialVersionUID = -3000897897090466540L;

    final void lock() {
      acquire(1);
    }

    protected final boolean tryAcquire(int acquires) {
      Thread current = Thread.currentThread();
      int c = getState();
      if (c == 0) {
        if (!hasQueuedPredecessors() && compareAndSetState(0, acquires)) {
          setExclusiveOwnerThread(current);
          return true;
        }
      } else if (current == getExclusiveOwnerThread()) {
        int next = c + acquires;
        if (next < 0) {
          throw new Error("Maximum lock count exceeded");
        }
        setState(next);
        return true;
      }
      return false;
    }
  }

  public ReentrantLock() {
    sync = new NonfairSync();
  }

  public ReentrantLock(boolean fair) {
    sync = fair ? new FairSync() : new NonfairSync();
  }

  public void lock() {
    sync.lock();
  }

  public void lockInterruptibly() throws InterruptedException {
    sync.acquireInterruptibly(1);
  }

  public boolean tryLock() {
    return sync.nonfairTryAcquire(1);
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

  public int getHoldCount() {
    return sync.getHoldCount();
  }

  public boolean isHeldByCurrentThread() {
    return sync.isHeldExclusively();
  }

  public boolean isLocked() {
    return sync.isLocked();
  }

  public final boolean isFair() {
    return sync instanceof FairSync;
  }

  protected Thread getOwner() {
    return sync.getOwner();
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
    Thread o = sync.getOwner();
    return super.toString()
        + (o == null ? "[Unlocked]" : "[Locked by thread " + o.getName() + "]");
  }
}
