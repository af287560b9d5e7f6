package java.util.concurrent.locks;

import java.util.concurrent.TimeUnit;

/** A lock, held by at most one thread at a time unless the implementation allows sharing. */
public interface Lock {
  void lock();

  void lockInterruptibly() throws InterruptedException;

  boolean tryLock();

  boolean tryLock(long time, TimeUnit unit) throws InterruptedException;

  void unlock();

  Condition newCondition();
}
