package java.util;

/** A task a Timer runs once or repeatedly. */
public abstract class TimerTask implements Runnable {
  static final int VIRGIN = 0;
  static final int SCHEDULED = 1;
  static final int EXECUTED = 2;
  static final int CANCELLED = 3;

  final Object lock = new Object();
  int state = VIRGIN;
  long nextExecutionTime;
  /** 0 for a one-shot task, positive for fixed rate, negative for fixed delay. */
  long period;

  protected TimerTask() {}

  public abstract void run();

  public boolean cancel() {
    synchronized (lock) {
      boolean prevented = state == SCHEDULED;
      state = CANCELLED;
      return prevented;
    }
  }

  public long scheduledExecutionTime() {
    synchronized (lock) {
      return period < 0 ? nextExecutionTime + period : nextExecutionTime - period;
    }
  }
}
