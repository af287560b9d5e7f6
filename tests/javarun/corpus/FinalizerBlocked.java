/**
 * System.runFinalization() while the Finalizer thread is busy: the first object's finalize
 * waits until main lets it go, so the objects dropped after it are finalized by the thread
 * that runFinalization runs the round on, "Secondary finalizer" of the system group. Every
 * wait is bounded and ends on the awaited event, so the output does not depend on timing.
 */
public class FinalizerBlocked {
  static final Object gate = new Object();
  static volatile boolean blockerRunning;
  static volatile boolean released;
  static volatile int others;
  static volatile String otherThread;

  final boolean blocker;

  FinalizerBlocked(boolean blocker) {
    this.blocker = blocker;
  }

  @Override
  protected void finalize() throws InterruptedException {
    Thread t = Thread.currentThread();
    if (blocker) {
      synchronized (gate) {
        blockerRunning = true;
        gate.notifyAll();
        while (!released) {
          gate.wait();
        }
      }
      return;
    }
    synchronized (gate) {
      others++;
      otherThread = t.getName() + " in group " + t.getThreadGroup().getName();
    }
  }

  static void dropBlocker() {
    for (int i = 0; i < 1; i++) {
      new FinalizerBlocked(true);
    }
  }

  static void dropOthers() {
    for (int i = 0; i < 8; i++) {
      new FinalizerBlocked(false);
    }
  }

  static void churn() {
    long sum = 0;
    for (int i = 0; i < 64; i++) {
      sum += new long[16].length;
    }
    if (sum < 0) {
      System.out.println(sum);
    }
  }

  public static void main(String[] args) throws InterruptedException {
    dropBlocker();
    churn();
    for (int attempt = 0; attempt < 1000 && !blockerRunning; attempt++) {
      System.gc();
      synchronized (gate) {
        if (!blockerRunning) {
          gate.wait(5);
        }
      }
    }
    System.out.println("the Finalizer thread is busy: " + blockerRunning);
    dropOthers();
    churn();
    for (int attempt = 0; attempt < 1000 && others < 8; attempt++) {
      System.gc();
      System.runFinalization();
    }
    System.out.println("finalized meanwhile " + others + " on " + otherThread);
    synchronized (gate) {
      released = true;
      gate.notifyAll();
    }
  }
}
