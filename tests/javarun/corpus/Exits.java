/**
 * How a program ends, by its first argument: "main" calls System.exit(3) inside try/finally
 * (the finally block does not run), "daemon" lets a daemon thread call System.exit(7) while
 * main waits, "last" returns from main while a non-daemon thread still works, "halt" halts
 * without running hooks. Shutdown hooks print when they run.
 */
public class Exits {
  static void hook(final String name) {
    Runtime.getRuntime().addShutdownHook(new Thread("hook-" + name) {
      @Override
      public void run() {
        System.out.println("hook " + name + " runs");
        System.out.flush();
      }
    });
  }

  public static void main(String[] args) throws Exception {
    String mode = args[0];
    hook(mode);
    Thread extra = new Thread("removed");
    Runtime.getRuntime().addShutdownHook(extra);
    System.out.println("removed " + Runtime.getRuntime().removeShutdownHook(extra) + " "
        + Runtime.getRuntime().removeShutdownHook(extra));
    try {
      Runtime.getRuntime().addShutdownHook(Thread.currentThread());
    } catch (IllegalArgumentException e) {
      System.out.println("a running thread as a hook: IllegalArgumentException");
    }
    if (mode.equals("main")) {
      try {
        System.out.println("exiting with 3");
        System.exit(3);
      } finally {
        System.out.println("finally must not run");
      }
    } else if (mode.equals("daemon")) {
      Thread daemon = new Thread("exiter") {
        @Override
        public void run() {
          System.out.println("daemon exits with 7");
          System.exit(7);
        }
      };
      daemon.setDaemon(true);
      synchronized (Exits.class) {
        daemon.start();
        Exits.class.wait();
      }
      System.out.println("main must not wake");
    } else if (mode.equals("last")) {
      Thread worker = new Thread("last-worker") {
        @Override
        public void run() {
          try {
            Thread.sleep(200);
          } catch (InterruptedException e) {
            System.out.println("interrupted");
          }
          System.out.println("last non-daemon thread ends");
        }
      };
      // Printed first, so that the order does not depend on how long main takes.
      System.out.println("main returns");
      worker.start();
    } else if (mode.equals("halt")) {
      System.out.println("halting with 4");
      System.out.flush();
      Runtime.getRuntime().halt(4);
    }
  }
}
