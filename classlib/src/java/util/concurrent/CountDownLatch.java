package java.util.concurrent;

import java.util.concurrent.locks.AbstractQueuedSynchronizer;

/**
 * A one-shot gate: threads wait until the count, given at construction, has been counted down
 * to zero. The synchronizer's state is the count; waiting is a shared acquisition that succeeds
 * once it is zero.
 */
public class CountDownLatch {
  private static final class Sync extends AbstractQueuedSynchronizer {
    private static final long serialVersionUID = 4982264981922014374L;

    Sync(int count) {
      setState(count);
    }

    int count() {
      return getState();
    }

    @Override
    protected int tryAcquireShared(int ignored) {
      return getState() == 0 ? 1 : -1;
    }

    @Override
    protected boolean tryReleaseShared(int ignored) {
      for (;;) {
        int c = getState();
        if (c == 0) {
          return false;
        }
        if (compareAndSetState(c, c - 1)) {
          return c == 1;
        }
      }
    }
  }

  private final Sync sync;

  public CountDownLatch(int count) {
    if (count < 0) {
      throw new IllegalArgumentException("count < 0");
    }
    sync = new Sync(count);
  }

  public void await() throws InterruptedException {
    sync.acquireSharedInterruptibly(1);
  }

  public boolean await(long timeout, TimeUnit unit) throws InterruptedException {
    return sync.tryAcquireSharedNanos(1, unit.toNanos(timeout));
  }

  public void countDown() {
    sync.releaseShared(1);
  }

  public long getCount() {
    return sync.count();
  }

  @Override
  public String toString() {
    return super.toString() + "[Count = " + sync.count() + "]";
  }
}
