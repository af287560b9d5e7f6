package java.lang;

import java.io.InputStream;
import java.io.OutputStream;
import java.util.concurrent.TimeUnit;

/** A child process started by ProcessBuilder or Runtime.exec. */
public abstract class Process {
  public Process() {}

  public abstract OutputStream getOutputStream();

  public abstract InputStream getInputStream();

  public abstract InputStream getErrorStream();

  public abstract int waitFor() throws InterruptedException;

  /**
   * Waits at most the timeout for the process to end, asking {@code exitValue} at most every
   * 100 ms; true when it has ended.
   */
  public boolean waitFor(long timeout, TimeUnit unit) throws InterruptedException {
    long start = System.nanoTime();
    long left = unit.toNanos(timeout);
    while (true) {
      if (!isAlive()) {
        return true;
      }
      if (left <= 0) {
        return false;
      }
      Thread.sleep(Math.min(TimeUnit.NANOSECONDS.toMillis(left) + 1, 100));
      left = unit.toNanos(timeout) - (System.nanoTime() - start);
    }
  }

  public abstract int exitValue();

  public abstract void destroy();

  public Process destroyForcibly() {
    destroy();
    return this;
  }

  public boolean isAlive() {
    try {
      exitValue();
      return false;
    } catch (IllegalThreadStateException e) {
      return true;
    }
  }
}
