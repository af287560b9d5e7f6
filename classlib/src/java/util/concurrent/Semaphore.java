package java.util.concurrent;

import java.util.Collection;
import java.util.concurrent.locks.AbstractQueuedSynchronizer;

/**
 * A count of permits that threads take and give back. The synchronizer's state is the number
 * of permits; taking them is a shared acquisition. The fair form serves queued threads first;
 * the default one lets a newcomer take free permits even while others wait.
 */
public class Semaphore implements java.io.Serializable {
  private static final long serialVersionUID = -3222578661600680210L;

  private final Sync sync;

  abstract static class Sync extends AbstractQueuedSynchronizer {
    private static final long serialVersionUID = 1192457210091910933L;

    Sync(int permits) {
      setState(permits);
    }

    final int getPermits() {
      return getState();
    }

    final int nonfairTryAcquireShared(int acquires) {
      for (;;) {
        int available = getState();
        int remaining = available - acquires;
        if (remaining < 0 || compareAndSetState(available, remaining)) {
          return remaining;
        }
      }
    }

    @Override
    protected final boolean tryReleaseShared(int releases) {
      for (;;) {
        int current = getState();
        int next = current + releases;
        if (next < current) {
          throw new Error("Maximum permit count exceeded");
        }
        if (compareAndSetState(current, next)) {
          return true;
        }
      }
    }

    final void reducePermits(int reductions) {
      for (;;) {
        int current = getState();
        int next = current - reductions;
        if (next > current) {
          throw new Error("Permit count underflow");
        }
        if (compareAndSetState(current, next)) {
          return;
        }
      }
    }

    final int drainPermits() {
      for (;;) {
        int current = getState();
        if (current == 0 || compareAndSetState(current, 0)) {
          return current;
        }
      }
    }
  }

  static final class NonfairSync extends Sync {
    private static final long serialVersionUID = -2694183684443567898L;

    NonfairSync(int permits) {
      super(permits);
    }

    @Override
    protected int tryAcquireShared(int acquires) {
      return nonfairTryAcquireShared(acquires);
    }
  }

  static final class FairSync extends Sync {
    private static final long serialVersionUID = 2014338818796000944L;

    FairSync(int permits) {
      super(permits);
    }

    @Override
    protected int tryAcquireShared(int acquires) {
      for (;;) {
        if (hasQueuedPredecessors()) {
          return -1;
        }
        int available = getState();
        int remaining = available - acquires;
        if (remaining < 0 || compareAndSetState(available, remaining)) {
          return remaining;
        }
      }
    }
  }

  public Semaphore(int permits) {
    sync = new NonfairSync(permits);
  }

  public Semaphore(int permits, boolean fair) {
    sync = fair ? new FairSync(permits) : new NonfairSync(permits);
  }

  private static void checkCount(int permits) {
    if (permits < 0) {
      throw new IllegalArgumentException();
    }
  }

  public void acquire() throws InterruptedException {
    sync.acquireSharedInterruptibly(1);
  }

  public void acquireUninterruptibly() {
    sync.acquireShared(1);
  }

  public boolean tryAcquire() {
    return sync.nonfairTryAcquireShared(1) >= 0;
  }

  public boolean tryAcquire(long timeout, TimeUnit unit) throws InterruptedException {
    return sync.tryAcquireSharedNanos(1, unit.toNanos(timeout));
  }

  public void release() {
    sync.releaseShared(1);
  }

  public void acquire(int permits) throws InterruptedException {
    checkCount(permits);
    sync.acquireSharedInterruptibly(permits);
  }

  public void acquireUninterruptibly(int permits) {
    checkCount(permits);
    sync.acquireShared(permits);
  }

  public boolean tryAcquire(int permits) {
    checkCount(permits);
    return sync.nonfairTryAcquireShared(permits) >= 0;
  }

  public boolean tryAcquire(int permits, long timeout, TimeUnit unit)
      throws InterruptedException {
    checkCount(permits);
    return sync.tryAcquireSharedNanos(permits, unit.toNanos(timeout));
  }

  public void release(int permits) {
    checkCount(permits);
    sync.releaseShared(permits);
  }

  public int availablePermits() {
    return sync.getPermits();
  }

  public int drainPermits() {
    return sync.drainPermits();
  }

  protected void reducePermits(int reduction) {
    checkCount(reduction);
    sync.reducePermits(reduction);
  }

  public boolean isFair() {
    return sync instanceof FairSync;
  }

  public final boolean hasQueuedThreads() {
    return sync.hasQueuedThreads();
  }

  public final int getQueueLength() {
    return sync.getQueueLength();
  }

  protected Collection<Thread> getQueuedThreads() {
    return sync.getQueuedThreads();
  }

  @Override
  public String toString() {
    return super.toString() + "[Permits = " + sync.getPermits() + "]";
  }
}
