package java.util.concurrent;

import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;

/**
 * A barrier that a fixed number of parties meet at, over and over. Each round is a generation;
 * the last party to arrive runs the barrier action and starts the next one. A party that is
 * interrupted or times out, or an action that fails, breaks the generation for everyone in it.
 */
public class CyclicBarrier {
  private static final class Generation {
    boolean broken;
  }

  private final ReentrantLock lock = new ReentrantLock();
  private final Condition trip = lock.newCondition();
  private final int parties;
  private final Runnable barrierCommand;
  private Generation generation = new Generation();
  /** Parties still to arrive in this generation. */
  private int count;

  public CyclicBarrier(int parties, Runnable barrierAction) {
    if (parties <= 0) {
      throw new IllegalArgumentException();
    }
    this.parties = parties;
    this.count = parties;
    this.barrierCommand = barrierAction;
  }

  public CyclicBarrier(int parties) {
    this(parties, null);
  }

  public int getParties() {
    return parties;
  }

  private void nextGeneration() {
    trip.signalAll();
    count = parties;
    generation = new Generation();
  }

  private void breakBarrier() {
    generation.broken = true;
    count = parties;
    trip.signalAll();
  }

  private int dowait(boolean timed, long nanos)
      throws InterruptedException, BrokenBarrierException, TimeoutException {
    final ReentrantLock lock = this.lock;
    lock.lock();
    try {
      final Generation g = generation;
      if (g.broken) {
        throw new BrokenBarrierException();
      }
      if (Thread.interrupted()) {
        breakBarrier();
        throw new InterruptedException();
      }
      int index = --count;
      if (index == 0) {
        boolean ran = false;
        try {
          if (barrierCommand != null) {
            barrierCommand.run();
          }
          ran = true;
          nextGeneration();
          return 0;
        } finally {
          if (!ran) {
            breakBarrier();
          }
        }
      }
      for (;;) {
        try {
          if (!timed) {
            trip.await();
          } else if (nanos > 0L) {
            nanos = trip.awaitNanos(nanos);
          }
        } catch (InterruptedException ie) {
          if (g == generation && !g.broken) {
            breakBarrier();
            throw ie;
          }
          // The round ended before the interrupt was seen: keep its outcome, keep the flag.
          Thread.currentThread().interrupt();
        }
        if (g.broken) {
          throw new BrokenBarrierException();
        }
        if (g != generation) {
          return index;
        }
        if (timed && nanos <= 0L) {
          breakBarrier();
          throw new TimeoutException();
        }
      }
    } finally {
      lock.unlock();
    }
  }

  public int await() throws InterruptedException, BrokenBarrierException {
    try {
      return dowait(false, 0L);
    } catch (TimeoutException e) {
      throw new Error(e);
    }
  }

  public int await(long timeout, TimeUnit unit)
      throws InterruptedException, BrokenBarrierException, TimeoutException {
    return dowait(true, unit.toNanos(timeout));
  }

  public boolean isBroken() {
    lock.lock();
    try {
      return generation.broken;
    } finally {
      lock.unlock();
    }
  }

  public void reset() {
    lock.lock();
    try {
      breakBarrier();
      nextGeneration();
    } finally {
      lock.unlock();
    }
  }

  public int getNumberWaiting() {
    lock.lock();
    try {
      return parties - count;
    } finally {
      lock.unlock();
    }
  }
}
