/**
 * The program a host embeds: the host calls add, main with its arguments, fail and
 * describeCurrent, binds detachHere to a function of its own and lets main's worker finish
 * through release before it destroys the machine.
 */
public class HostMain {
  private static final Object lock = new Object();
  private static boolean released;

  static native int detachHere();

  static native void tick();

  /** A daemon thread that calls tick every millisecond, for as long as it runs. */
  public static void startTicker() {
    Thread ticker = new Thread(new Runnable() {
      public void run() {
        try {
          for (;;) {
            tick();
            Thread.sleep(1);
          }
        } catch (InterruptedException e) {
          System.out.println("ticker interrupted");
        }
      }
    }, "ticker");
    ticker.setDaemon(true);
    ticker.start();
  }

  public static int add(int a, int b) {
    return a + b;
  }

  public static void main(String[] args) throws Exception {
    System.out.println("main of " + Thread.currentThread().getName() + ": " + args.length
        + " arguments");
    for (String a : args) {
      System.out.println("  [" + a + "] " + a.length() + " chars");
    }
    System.out.println("class path " + System.getProperty("java.class.path"));
    System.out.println("max memory " + (Runtime.getRuntime().maxMemory() >> 20) + " MB");
    System.out.println("detach in a native method: " + detachHere());
    Thread worker = new Thread(new Worker(), "worker");
    worker.start();
    System.out.println("worker started, daemon " + worker.isDaemon());
  }

  public static int fail(String what) {
    throw new IllegalStateException("bad input " + what,
        new ArithmeticException("the cause"));
  }

  public static ThreadGroup newGroup() {
    return new ThreadGroup("host-group");
  }

  public static String describeCurrent() {
    Thread t = Thread.currentThread();
    String name = t.getName();
    if (name.startsWith("Thread-")) name = "Thread-<n>";
    return name + ", daemon " + t.isDaemon() + ", group " + t.getThreadGroup().getName();
  }

  public static void release() {
    synchronized (lock) {
      released = true;
      lock.notifyAll();
    }
  }

  static final class Worker implements Runnable {
    public void run() {
      try {
        synchronized (lock) {
          while (!released) lock.wait();
        }
        Thread.sleep(300);
      } catch (InterruptedException e) {
        System.out.println("worker interrupted");
      }
      Thread[] live = new Thread[16];
      int n = Thread.currentThread().getThreadGroup().enumerate(live);
      String[] names = new String[n];
      for (int i = 0; i < n; ++i) names[i] = live[i].getName();
      java.util.Arrays.sort(names);
      StringBuilder text = new StringBuilder("live threads:");
      for (String name : names) text.append(' ').append(name);
      System.out.println(text);
      System.out.println("worker done");
    }
  }
}
