import java.util.concurrent.locks.LockSupport;
import java.util.concurrent.locks.ReentrantLock;

/** Thread.getState of threads stopped in each way a thread can wait: monitors, wait, sleep, join, park. */
public class ThreadStates {
  static final Object monitor = new Object();
  static final Object waitRoom = new Object();

  static void await(String what, Thread t, Thread.State expected) throws InterruptedException {
    long deadline = System.currentTimeMillis() + 20000;
    while (t.getState() != expected && System.currentTimeMillis() < deadline) {
      Thread.sleep(2);
    }
    System.out.println(what + ": " + t.getState());
  }

  static Thread started(Runnable body) {
    Thread t = new Thread(body);
    t.setDaemon(true);
    t.start();
    return t;
  }

  public static void main(String[] args) throws Exception {
    Thread fresh = new Thread(() -> {});
    System.out.println("before start: " + fresh.getState());
    System.out.println("current: " + Thread.currentThread().getState());

    Thread blocked;
    synchronized (monitor) {
      blocked = started(() -> {
        synchronized (monitor) {
          monitor.notifyAll();
        }
      });
      await("entering a held monitor", blocked, Thread.State.BLOCKED);
    }
    blocked.join();
    System.out.println("after join: " + blocked.getState());

    Thread waiting = started(() -> {
      synchronized (waitRoom) {
        try {
          waitRoom.wait();
        } catch (InterruptedException e) {
          System.out.println("wait interrupted");
        }
      }
    });
    await("Object.wait()", waiting, Thread.State.WAITING);
    Thread timedWaiting = started(() -> {
      synchronized (waitRoom) {
        try {
          waitRoom.wait(60000);
        } catch (InterruptedException e) {
          System.out.println("timed wait interrupted");
        }
      }
    });
    await("Object.wait(60000)", timedWaiting, Thread.State.TIMED_WAITING);
    waiting.interrupt();
    waiting.join();
    timedWaiting.interrupt();
    timedWaiting.join();

    Thread sleeper = started(() -> {
      try {
        Thread.sleep(60000);
      } catch (InterruptedException e) {
        System.out.println("sleep interrupted");
      }
    });
    await("Thread.sleep", sleeper, Thread.State.TIMED_WAITING);
    Thread joiner = started(() -> {
      try {
        sleeper.join();
      } catch (InterruptedException e) {
        System.out.println("join interrupted");
      }
    });
    await("Thread.join", joiner, Thread.State.WAITING);
    sleeper.interrupt();
    joiner.join();
    System.out.println("joined: " + joiner.getState() + " " + sleeper.getState());

    Thread parked = started(() -> {
      while (!Thread.currentThread().isInterrupted()) {
        LockSupport.park();
      }
    });
    await("LockSupport.park", parked, Thread.State.WAITING);
    parked.interrupt();
    parked.join();
    Thread parkedNanos = started(() -> {
      while (!Thread.currentThread().isInterrupted()) {
        LockSupport.parkNanos(60_000_000_000L);
      }
    });
    await("LockSupport.parkNanos", parkedNanos, Thread.State.TIMED_WAITING);
    parkedNanos.interrupt();
    parkedNanos.join();

    ReentrantLock lock = new ReentrantLock();
    lock.lock();
    Thread contender = started(() -> {
      lock.lock();
      lock.unlock();
    });
    await("ReentrantLock.lock", contender, Thread.State.WAITING);
    lock.unlock();
    contender.join();
    System.out.println("end: " + contender.getState());
  }
}
