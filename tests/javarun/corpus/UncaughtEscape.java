/**
 * UncaughtEscape: an exception that escapes the uncaught-exception handler, thrown by the
 * handler itself or by the toString of the throwable being printed, is named with its thread
 * on standard error, and the program goes on; in main it ends the program with status 1.
 */
public class UncaughtEscape {
  static class BadText extends RuntimeException {
    @Override
    public String toString() {
      throw new IllegalStateException("no text");
    }
  }

  static class Thrower implements Runnable {
    private final RuntimeException failure;

    Thrower(RuntimeException failure) {
      this.failure = failure;
    }

    @Override
    public void run() {
      throw failure;
    }
  }

  static class FailingHandler implements Thread.UncaughtExceptionHandler {
    private final RuntimeException failure;

    FailingHandler(RuntimeException failure) {
      this.failure = failure;
    }

    @Override
    public void uncaughtException(Thread t, Throwable e) {
      throw failure;
    }
  }

  public static void main(String[] args) throws Exception {
    Thread a = new Thread(new Thrower(new RuntimeException("first")), "worker-a");
    a.setUncaughtExceptionHandler(new FailingHandler(new ArithmeticException("from handler")));
    a.start();
    a.join();
    Thread b = new Thread(new Thrower(new BadText()), "worker-b");
    b.start();
    b.join();
    System.out.println("workers done");
    Thread.currentThread()
        .setUncaughtExceptionHandler(new FailingHandler(new UnsupportedOperationException()));
    throw new RuntimeException("main");
  }
}
