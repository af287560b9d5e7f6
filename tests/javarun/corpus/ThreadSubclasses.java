/**
 * Thread.start runs the thread object's own run: an anonymous subclass, a named one, a
 * subclass of that which calls super.run(), a subclass that keeps Thread.run (so its target
 * runs), and one whose run throws to its uncaught-exception handler. Each records what ran on
 * which thread; the main thread joins them in turn, so the output is fixed.
 */
public class ThreadSubclasses {
  static final StringBuffer log = new StringBuffer();

  static void note(String what) {
    log.append(what).append(" on ").append(Thread.currentThread().getName()).append('\n');
  }

  static class Worker extends Thread {
    Worker(String name) {
      super(name);
    }

    @Override
    public void run() {
      note("Worker.run of " + getClass().getSimpleName());
    }
  }

  static class Specialised extends Worker {
    Specialised() {
      super("specialised");
    }

    @Override
    public void run() {
      note("Specialised.run before super");
      super.run();
    }
  }

  /** Overrides nothing: Thread.run calls the target. */
  static class Plain extends Thread {
    Plain(Runnable target) {
      super(target, "plain");
    }
  }

  static class Failing extends Thread {
    Failing() {
      super("failing");
      setUncaughtExceptionHandler(new UncaughtExceptionHandler() {
        @Override
        public void uncaughtException(Thread t, Throwable e) {
          note("handler got " + e.getMessage() + " from " + t.getName());
        }
      });
    }

    @Override
    public void run() {
      throw new IllegalStateException("thrown by Failing.run");
    }
  }

  static void runToEnd(Thread t) throws InterruptedException {
    t.start();
    t.join();
    System.out.print(log);
    log.setLength(0);
    System.out.println("  " + t.getName() + " alive after join " + t.isAlive());
  }

  public static void main(String[] args) throws InterruptedException {
    runToEnd(new Thread("anonymous") {
      @Override
      public void run() {
        note("anonymous run");
      }
    });
    runToEnd(new Worker("worker"));
    runToEnd(new Specialised());
    runToEnd(new Plain(new Runnable() {
      @Override
      public void run() {
        note("target of Plain");
      }
    }));
    runToEnd(new Failing());
    Thread twice = new Worker("twice");
    runToEnd(twice);
    try {
      twice.start();
    } catch (IllegalThreadStateException e) {
      System.out.println("second start: " + e.getClass().getName());
    }
  }
}
