package java.lang;

/**
 * The shutdown sequence: hooks run once, then the process halts. Its one instance is the
 * library's {@link sun.misc.JavaLangAccess}.
 */
class Shutdown implements sun.misc.JavaLangAccess {
  private static final Shutdown access = new Shutdown();

  private static Thread[] hooks = new Thread[0];
  private static int hookCount;
  private static boolean shuttingDown;
  // The library's own hooks, run in slot order after the application's
  // hooks (slot 2: the files of File.deleteOnExit); currentSlot is the slot
  // running, -1 before the sequence.
  private static final int SLOTS = 3;
  private static final Runnable[] systemHooks = new Runnable[SLOTS];
  private static int currentSlot = -1;
  private static final Object lock = new Object();
  // Held for the whole sequence: a second caller of exit waits until the
  // first one's hooks have run and the process ends (a hook that calls
  // exit itself waits forever, as documented).
  private static final Object sequenceLock = new Object();

  private Shutdown() {}

  static sun.misc.JavaLangAccess access() {
    return access;
  }

  @Override
  public void registerShutdownHook(int slot, boolean registerShutdownInProgress,
      Runnable hook) {
    add(slot, registerShutdownInProgress, hook);
  }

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

  static void add(int slot, boolean registerShutdownInProgress, Runnable hook) {
    synchronized (lock) {
      if (systemHooks[slot] != null) {
        throw new InternalError("Shutdown hook at slot " + slot + " already registered");
      }
      if (shuttingDown && (!registerShutdownInProgress || slot <= currentSlot)) {
        throw new IllegalStateException("Shutdown in progress");
      }
      systemHooks[slot] = hook;
    }
  }

  /**
   * Starts every application hook, waits for all of them, runs the library's hooks, and
   * answers whether this call ran them.
   */
  private static boolean runHooks() {
    Thread[] toRun;
    synchronized (lock) {
      if (shuttingDown) {
        return false;
      }
      shuttingDown = true;
      currentSlot = 1;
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
    for (int slot = 2; slot < SLOTS; slot++) {
      Runnable hook;
      synchronized (lock) {
        currentSlot = slot;
        hook = systemHooks[slot];
      }
      if (hook != null) {
        try {
          hook.run();
        } catch (Throwable ignored) {
          // One library hook's failure does not keep the others from running.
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
