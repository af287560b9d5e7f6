package java.lang;

import java.security.AccessControlContext;

/**
 * A thread of execution. The kernel reads and writes name, priority, eetop, group,
 * contextClassLoader, inheritedAccessControlContext, throwableFromStop, tid, threadStatus,
 * daemon and stillborn, and reads EMPTY_STACK_TRACE.
 */
public class Thread implements Runnable {
  public static final int MIN_PRIORITY = 1;
  public static final int NORM_PRIORITY = 5;
  public static final int MAX_PRIORITY = 10;

  private static final StackTraceElement[] EMPTY_STACK_TRACE = new StackTraceElement[0];

  private volatile char[] name;
  private int priority;
  /** The address of the thread's record in the kernel while it runs; 0 otherwise. */
  private long eetop;
  private ThreadGroup group;
  private ClassLoader contextClassLoader;
  private AccessControlContext inheritedAccessControlContext;
  /** The exception a pending stop throws in the thread. */
  private Throwable throwableFromStop;
  private long tid;
  /** 0 until started; 5 once terminated. */
  private volatile int threadStatus;
  private boolean daemon;
  private boolean stillborn;

  private Runnable target;
  private volatile UncaughtExceptionHandler uncaughtExceptionHandler;
  /** Set once start0 has returned. */
  private volatile boolean started;
  /** The thread's ThreadLocal values; null until it sets one, and again once it has ended. */
  ThreadLocal.Values threadLocals;
  /** Its InheritableThreadLocal values, copied from its parent's at creation. */
  ThreadLocal.Values inheritableThreadLocals;
  /** What the thread is parked on, set and read by java.util.concurrent.locks.LockSupport. */
  volatile Object parkBlocker;

  private static int threadInitNumber;
  private static long threadSeqNumber;
  private static volatile UncaughtExceptionHandler defaultUncaughtExceptionHandler;

  private static synchronized int nextThreadNum() {
    return threadInitNumber++;
  }

  private static synchronized long nextThreadId() {
    return ++threadSeqNumber;
  }

  /** The states a thread passes through. */
  public enum State {
    NEW,
    RUNNABLE,
    BLOCKED,
    WAITING,
    TIMED_WAITING,
    TERMINATED
  }

  /** Handles an exception that ends a thread. */
  @FunctionalInterface
  public interface UncaughtExceptionHandler {
    void uncaughtException(Thread t, Throwable e);
  }

  public Thread() {
    init(null, null, "Thread-" + nextThreadNum());
  }

  public Thread(Runnable target) {
    init(null, target, "Thread-" + nextThreadNum());
  }

  public Thread(ThreadGroup group, Runnable target) {
    init(group, target, "Thread-" + nextThreadNum());
  }

  public Thread(String name) {
    init(null, null, name);
  }

  public Thread(ThreadGroup group, String name) {
    init(group, null, name);
  }

  public Thread(Runnable target, String name) {
    init(null, target, name);
  }

  public Thread(ThreadGroup group, Runnable target, String name) {
    init(group, target, name);
  }

  public Thread(ThreadGroup group, Runnable target, String name, long stackSize) {
    init(group, target, name);
  }

  private void init(ThreadGroup g, Runnable target, String name) {
    if (name == null) {
      throw new NullPointerException("name cannot be null");
    }
    Thread parent = currentThread();
    if (g == null) {
      g = parent.getThreadGroup();
    }
    g.addUnstarted();
    this.group = g;
    this.daemon = parent.isDaemon();
    this.priority = Math.min(parent.getPriority(), g.getMaxPriority());
    this.contextClassLoader = parent.contextClassLoader;
    this.inheritedAccessControlContext = parent.inheritedAccessControlContext;
    this.name = name.toCharArray();
    this.target = target;
    if (parent.inheritableThreadLocals != null) {
      this.inheritableThreadLocals = new ThreadLocal.Values(parent.inheritableThreadLocals);
    }
    this.tid = nextThreadId();
  }

  public static native Thread currentThread();

  public static native void yield();

  public static native void sleep(long millis) throws InterruptedException;

  public static void sleep(long millis, int nanos) throws InterruptedException {
    if (millis < 0) {
      throw new IllegalArgumentException("timeout value is negative");
    }
    if (nanos < 0 || nanos > 999999) {
      throw new IllegalArgumentException("nanosecond timeout value out of range");
    }
    if (nanos >= 500000 || (nanos != 0 && millis == 0)) {
      millis++;
    }
    sleep(millis);
  }

  public synchronized void start() {
    if (threadStatus != 0) {
      throw new IllegalThreadStateException();
    }
    group.add(this);
    boolean started = false;
    try {
      start0();
      this.started = true;
      started = true;
    } finally {
      if (!started) {
        group.threadStartFailed(this);
      }
    }
  }

  private native void start0();

  @Override
  public void run() {
    if (target != null) {
      target.run();
    }
  }

  /** Called by the kernel before the thread ends, to release what it holds. */
  private void exit() {
    if (group != null) {
      group.threadTerminated(this);
      group = null;
    }
    target = null;
    uncaughtExceptionHandler = null;
    threadLocals = null;
    inheritableThreadLocals = null;
  }

  @Deprecated
  public final void stop() {
    if (threadStatus != 0) {
      resume();
    }
    stop0(new ThreadDeath());
  }

  private native void stop0(Object o);

  /** Java 8 no longer stops a thread with an arbitrary throwable. */
  @Deprecated
  public final synchronized void stop(Throwable obj) {
    throw new UnsupportedOperationException();
  }

  /** Java 8 never implemented this. */
  @Deprecated
  public void destroy() {
    throw new NoSuchMethodError();
  }

  public void interrupt() {
    interrupt0();
  }

  public static boolean interrupted() {
    return currentThread().isInterrupted(true);
  }

  public boolean isInterrupted() {
    return isInterrupted(false);
  }

  private native boolean isInterrupted(boolean clearInterrupted);

  private native void interrupt0();

  public final native boolean isAlive();

  @Deprecated
  public final void suspend() {
    suspend0();
  }

  @Deprecated
  public final void resume() {
    resume0();
  }

  private native void suspend0();

  private native void resume0();

  public final void setPriority(int newPriority) {
    if (newPriority > MAX_PRIORITY || newPriority < MIN_PRIORITY) {
      throw new IllegalArgumentException();
    }
    ThreadGroup g = getThreadGroup();
    if (g != null) {
      if (newPriority > g.getMaxPriority()) {
        newPriority = g.getMaxPriority();
      }
      priority = newPriority;
      setPriority0(newPriority);
    }
  }

  private native void setPriority0(int newPriority);

  public final int getPriority() {
    return priority;
  }

  public final synchronized void setName(String name) {
    if (name == null) {
      throw new NullPointerException("name cannot be null");
    }
    this.name = name.toCharArray();
  }

  public final String getName() {
    return new String(name);
  }

  public final ThreadGroup getThreadGroup() {
    return group;
  }

  public static int activeCount() {
    return currentThread().getThreadGroup().activeCount();
  }

  /** Copies the live threads of the current thread's group and its subgroups into tarray. */
  public static int enumerate(Thread[] tarray) {
    return currentThread().getThreadGroup().enumerate(tarray);
  }

  public final void join(long millis) throws InterruptedException {
    if (millis < 0) {
      throw new IllegalArgumentException("timeout value is negative");
    }
    synchronized (this) {
      long base = System.currentTimeMillis();
      long now = 0;
      if (millis == 0) {
        while (isAlive()) {
          wait(0);
        }
      } else {
        while (isAlive()) {
          long delay = millis - now;
          if (delay <= 0) {
            break;
          }
          wait(delay);
          now = System.currentTimeMillis() - base;
        }
      }
    }
  }

  public final void join(long millis, int nanos) throws InterruptedException {
    if (millis < 0) {
      throw new IllegalArgumentException("timeout value is negative");
    }
    if (nanos < 0 || nanos > 999999) {
      throw new IllegalArgumentException("nanosecond timeout value out of range");
    }
    if (nanos >= 500000 || (nanos != 0 && millis == 0)) {
      millis++;
    }
    join(millis);
  }

  public final void join() throws InterruptedException {
    join(0);
  }

  public static void dumpStack() {
    new Exception("Stack trace").printStackTrace();
  }

  public final void setDaemon(boolean on) {
    if (isAlive()) {
      throw new IllegalThreadStateException();
    }
    daemon = on;
  }

  public final boolean isDaemon() {
    return daemon;
  }

  public final void checkAccess() {}

  @Override
  public String toString() {
    ThreadGroup g = getThreadGroup();
    return "Thread[" + getName() + "," + getPriority() + "," + (g != null ? g.getName() : "")
        + "]";
  }

  public ClassLoader getContextClassLoader() {
    return contextClassLoader;
  }

  public void setContextClassLoader(ClassLoader cl) {
    contextClassLoader = cl;
  }

  public static native boolean holdsLock(Object obj);

  public StackTraceElement[] getStackTrace() {
    if (this != currentThread()) {
      if (!isAlive()) {
        return EMPTY_STACK_TRACE;
      }
      StackTraceElement[][] traces = dumpThreads(new Thread[] {this});
      StackTraceElement[] trace = traces[0];
      return trace == null ? EMPTY_STACK_TRACE : trace;
    }
    // As on java, the first element is this method's own frame.
    return new Exception().getStackTrace();
  }

  private static native StackTraceElement[][] dumpThreads(Thread[] threads);

  /** Every started, live thread. */
  private static native Thread[] getThreads();

  @Deprecated
  public native int countStackFrames();

  private native void setNativeName(String name);

  private static native void registerNatives();

  public long getId() {
    return tid;
  }

  /**
   * The state the kernel records for the live thread (blocked on a monitor, waiting or timed
   * waiting in wait, join, sleep or park); NEW before start and TERMINATED after the end. A
   * started thread whose record does not exist yet is already RUNNABLE, as start() has returned.
   */
  public State getState() {
    switch (getState0()) {
      case 0:
        return started ? State.RUNNABLE : State.NEW;
      case 2:
        return State.BLOCKED;
      case 3:
        return State.WAITING;
      case 4:
        return State.TIMED_WAITING;
      case 5:
        return State.TERMINATED;
      default:
        return State.RUNNABLE;
    }
  }

  private native int getState0();

  public static void setDefaultUncaughtExceptionHandler(UncaughtExceptionHandler eh) {
    defaultUncaughtExceptionHandler = eh;
  }

  public static UncaughtExceptionHandler getDefaultUncaughtExceptionHandler() {
    return defaultUncaughtExceptionHandler;
  }

  public UncaughtExceptionHandler getUncaughtExceptionHandler() {
    UncaughtExceptionHandler handler = uncaughtExceptionHandler;
    return handler != null ? handler : group;
  }

  public void setUncaughtExceptionHandler(UncaughtExceptionHandler eh) {
    uncaughtExceptionHandler = eh;
  }

  /** Called by the kernel with the exception that ends the thread. */
  private void dispatchUncaughtException(Throwable e) {
    getUncaughtExceptionHandler().uncaughtException(this, e);
  }

  @Override
  protected Object clone() throws CloneNotSupportedException {
    throw new CloneNotSupportedException();
  }
}
