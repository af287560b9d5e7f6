/**
 * Four other threads wait for the main class's own initialisation, which fails: each then gets
 * NoClassDefFoundError (not the initialiser's exception), prints it in turn, and the launcher
 * reports the ExceptionInInitializerError that main's invocation raised.
 */
public class InitWaitFails implements Runnable {
  static final int WAITERS = 4;
  static Thread[] waiters = new Thread[WAITERS];
  static int value = 1;

  final int index;
  // The waiter before this one (an instance field: reading it after the
  // failure needs no initialised class).
  final Thread previous;

  InitWaitFails(int index, Thread previous) {
    this.index = index;
    this.previous = previous;
  }

  static {
    for (int i = 0; i < WAITERS; i++) {
      waiters[i] = new Thread(new InitWaitFails(i, i > 0 ? waiters[i - 1] : null));
      waiters[i].start();
    }
    try {
      Thread.sleep(200);
    } catch (InterruptedException e) {
      throw new IllegalStateException("the initialising thread was interrupted");
    }
    if (value == 1) {
      throw new IllegalStateException("the initialiser fails");
    }
  }

  public void run() {
    String outcome;
    try {
      outcome = "value " + value;
    } catch (Throwable t) {
      outcome = t.getClass().getName();
    }
    // Each waiter prints after the one before it, so the lines keep their order.
    try {
      if (previous != null) previous.join();
    } catch (InterruptedException e) {
      outcome += " (interrupted)";
    }
    System.out.println("waiter " + index + ": " + outcome);
  }

  public static void main(String[] args) {
    System.out.println("main runs");
  }
}
