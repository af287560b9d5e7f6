package java.util.concurrent.locks;

import sun.misc.Unsafe;

/**
 * Parking of threads, over Unsafe: each thread has one permit, which unpark makes available
 * and park consumes, returning at once when it is there. park also returns on an interrupt,
 * at its deadline, or spuriously. The blocker forms record the object a thread parks on in
 * its parkBlocker field for the time of the park.
 */
public class LockSupport {
  private static final Unsafe U = Unsafe.getUnsafe();
  private static final long BLOCKER;

  static {
    try {
      BLOCKER = U.objectFieldOffset(Thread.class.getDeclaredField("parkBlocker"));
    } catch (NoSuchFieldException e) {
      throw new Error(e);
    }
  }

  private LockSupport() {}

  private static void setBlocker(Thread t, Object blocker) {
    U.putObject(t, BLOCKER, blocker);
  }

  public static void unpark(Thread thread) {
    if (thread != null) {
      U.unpark(thread);
    }
  }

  public static void park(Object blocker) {
    Thread t = Thread.currentThread();
    setBlocker(t, blocker);
    U.park(false, 0L);
    setBlocker(t, null);
  }

  public static void parkNanos(Object blocker, long nanos) {
    if (nanos > 0) {
      Thread t = Thread.currentThread();
      setBlocker(t, blocker);
      U.park(false, nanos);
      setBlocker(t, null);
    }
  }

  public static void parkUntil(Object blocker, long deadline) {
    Thread t = Thread.currentThread();
    setBlocker(t, blocker);
    U.park(true, deadline);
    setBlocker(t, null);
  }

  public static Object getBlocker(Thread t) {
    if (t == null) {
      throw new NullPointerException();
    }
    return U.getObjectVolatile(t, BLOCKER);
  }

  public static void park() {
    U.park(false, 0L);
  }

  public static void parkNanos(long nanos) {
    if (nanos > 0) {
      U.park(false, nanos);
    }
  }

  public static void parkUntil(long deadline) {
    U.park(true, deadline);
  }
}
