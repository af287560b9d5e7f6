/**
 * Eight other threads wait for the main class's own initialisation, which the main thread runs,
 * and one of them is interrupted while it waits: each sees the initialised value once the
 * initialiser is done, the interrupted one keeps its interrupt status (the wait is not
 * interruptible) and the others have none. The waiters use instances that the initialiser
 * made, so only their static field read makes them wait.
 */
public class InitWaitInterrupted implements Runnable {
  static final int WAITERS = 8;
  static Thread[] waiters = new Thread[WAITERS];
  static String[] seen = new String[WAITERS];
  static int value;

  final int index;

  InitWaitInterrupted(int index) {
    this.index = index;
  }

  static {
    for (int i = 0; i < WAITERS; i++) {
      waiters[i] = new Thread(new InitWaitInterrupted(i));
      waiters[i].start();
    }
    pause(200);
    waiters[3].interrupt();
    pause(100);
    value = 42;
  }

  static void pause(long millis) {
    try {
      Thread.sleep(millis);
    } catch (InterruptedException e) {
      throw new IllegalStateException("the initialising thread was interrupted");
    }
  }

  public void run() {
    int v = value;
    seen[index] = "waiter " + index + " " + v + " interrupted="
        + Thread.currentThread().isInterrupted();
  }

  public static void main(String[] args) throws InterruptedException {
    for (int i = 0; i < WAITERS; i++) {
      waiters[i].join();
      System.out.println(seen[i]);
    }
  }
}
