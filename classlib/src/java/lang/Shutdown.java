package java.lang;

/** The shutdown sequence: hooks run once, then the process halts. */
class Shutdown {
  private static Thread[] hooks = new Thread[0];
  private static int hookCount;
  private static boolean shuttingDown;
  private static final Object lock = new Object();
  // Held for the whole sequence: a second caller of exit waits until the
  // first one's hooks have run and the process ends (a hook that calls
  // exit itself waits forever, as documented).
  private static final Object sequenceLock = new Object();

  private Shutdown() {}

  static void addHook(Thread hook) {
    if (hook == null) {
      throw new NullPointerException();
    }
    synchronized (lock) {
      if (shuttingDown) {
        throw new IllegalStateException("Shutdown in progress");
      }
      if (hook.isAlive()) {
        throw new IllegalArgumentException("Hook already running");
      }
      for (int i = 0; i < hookCount; i++) {
        if (hooks[i] == hook) {
          throw new IllegalArgumentException("Hook previously registered");
        }
      }
      if (hookCount == hooks.length) {
        Thread[] grown = new Thread[hookCount * 2 + 4];
        System.arraycopy(hooks, 0, grown, 0, hookCount);
        hooks = grown;
      }
      hooks[hookCount++] = hook;
    }
  }

  static boolean removeHook(Thread hook) {
    if (hook == null) {
      throw new NullPointerException();
    }
    synchronized (lock) {
      if (shuttingDown) {
        throw new IllegalStateException("Shutdown in progress");
      }
      for (int i = 0; i < hookCount; i++) {
        if (hooks[i] == hook) {
          hookCount--;
          System.arraycopy(hooks, i + 1, hooks, i, hookCount - i);
          hooks[hookCount] = null;
          return true;
        }
      }
      return false;
    }
  }

  /** Starts every hook, waits for all of them, and answers whether this call ran them. */
  private static boolean runHooks() {
    Thread[] toRun;
    synchronized (lock) {
      if (shuttingDown) {
        return false;
      }
      shuttingDown = true;
      toRun = new Thread[hookCount];
      System.arraycopy(hooks, 0, toRun, 0, hookCount);
    }
    for (Thread hook : toRun) {
      hook.start();
    }
    for (Thread hook : toRun) {
      while (true) {
        try {
          hook.join();
          break;
        } catch (InterruptedException ignored) {
          // Hooks are always waited for.
        }
      }
    }
    return true;
  }

  static void exit(int status) {
    synchronized (sequenceLock) {
      runHooks();
      halt(status);
    }
  }

  /** Called by the kernel when the last non-daemon thread has ended. */
  static void shutdown() {
    synchronized (sequenceLock) {
      runHooks();
    }
  }

  static void halt(int status) {
    synchronized (lock) {
      halt0(status);
    }
  }

  private static native void halt0(int status);

  /** Runs the finalizers of every object not yet finalized (supplied by the kernel). */
  private static native void runAllFinalizers();
}
