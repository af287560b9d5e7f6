package java.lang;

import java.io.PrintStream;

/** A set of threads and thread groups, organised as a tree. */
public class ThreadGroup implements Thread.UncaughtExceptionHandler {
  private final ThreadGroup parent;
  private final String name;
  private int maxPriority;
  private boolean destroyed;
  private boolean daemon;
  private int nUnstartedThreads;
  private int nthreads;
  private Thread[] threads;
  private int ngroups;
  private ThreadGroup[] groups;

  /** The "system" group, made by the kernel at start-up. */
  private ThreadGroup() {
    this.name = "system";
    this.maxPriority = Thread.MAX_PRIORITY;
    this.parent = null;
  }

  public ThreadGroup(String name) {
    this(Thread.currentThread().getThreadGroup(), name);
  }

  public ThreadGroup(ThreadGroup parent, String name) {
    if (parent == null) {
      throw new NullPointerException();
    }
    this.name = name;
    this.maxPriority = parent.maxPriority;
    this.daemon = parent.daemon;
    this.parent = parent;
    parent.add(this);
  }

  public final String getName() {
    return name;
  }

  public final ThreadGroup getParent() {
    return parent;
  }

  public final int getMaxPriority() {
    return maxPriority;
  }

  public final boolean isDaemon() {
    return daemon;
  }

  public synchronized boolean isDestroyed() {
    return destroyed;
  }

  public final void setDaemon(boolean daemon) {
    this.daemon = daemon;
  }

  public final void setMaxPriority(int pri) {
    synchronized (this) {
      if (pri < Thread.MIN_PRIORITY || pri > Thread.MAX_PRIORITY) {
        return;
      }
      maxPriority = parent != null ? Math.min(pri, parent.maxPriority) : pri;
      for (int i = 0; i < ngroups; i++) {
        groups[i].setMaxPriority(pri);
      }
    }
  }

  public final boolean parentOf(ThreadGroup g) {
    for (; g != null; g = g.parent) {
      if (g == this) {
        return true;
      }
    }
    return false;
  }

  public final void checkAccess() {}

  public int activeCount() {
    int result;
    ThreadGroup[] snapshot;
    int n;
    synchronized (this) {
      if (destroyed) {
        return 0;
      }
      result = nthreads;
      n = ngroups;
      snapshot = groups == null ? null : groups.clone();
    }
    for (int i = 0; i < n; i++) {
      result += snapshot[i].activeCount();
    }
    return result;
  }

  public int activeGroupCount() {
    int n;
    ThreadGroup[] snapshot;
    synchronized (this) {
      if (destroyed) {
        return 0;
      }
      n = ngroups;
      snapshot = groups == null ? null : groups.clone();
    }
    int result = n;
    for (int i = 0; i < n; i++) {
      result += snapshot[i].activeGroupCount();
    }
    return result;
  }

  public int enumerate(Thread[] list) {
    return enumerate(list, 0, true);
  }

  public int enumerate(Thread[] list, boolean recurse) {
    return enumerate(list, 0, recurse);
  }

  private int enumerate(Thread[] list, int at, boolean recurse) {
    int n = 0;
    ThreadGroup[] snapshot = null;
    synchronized (this) {
      if (destroyed) {
        return at;
      }
      for (int i = 0; i < nthreads && at < list.length; i++) {
        if (threads[i].isAlive()) {
          list[at++] = threads[i];
        }
      }
      if (recurse) {
        n = ngroups;
        snapshot = groups == null ? null : groups.clone();
      }
    }
    for (int i = 0; i < n; i++) {
      at = snapshot[i].enumerate(list, at, true);
    }
    return at;
  }

  public int enumerate(ThreadGroup[] list) {
    return enumerate(list, 0, true);
  }

  public int enumerate(ThreadGroup[] list, boolean recurse) {
    return enumerate(list, 0, recurse);
  }

  private int enumerate(ThreadGroup[] list, int at, boolean recurse) {
    int n;
    ThreadGroup[] snapshot;
    synchronized (this) {
      if (destroyed) {
        return at;
      }
      n = Math.min(ngroups, list.length - at);
      snapshot = groups == null ? null : groups.clone();
    }
    for (int i = 0; i < n; i++) {
      list[at++] = snapshot[i];
      if (recurse) {
        at = snapshot[i].enumerate(list, at, true);
      }
    }
    return at;
  }

  /** The threads of this group and its subgroups, as enumerate finds them. */
  private Thread[] allThreads() {
    Thread[] list = new Thread[activeCount() + 8];
    int n;
    while ((n = enumerate(list)) == list.length) {
      list = new Thread[list.length * 2];
    }
    Thread[] result = new Thread[n];
    System.arraycopy(list, 0, result, 0, n);
    return result;
  }

  /** Stops every thread of the group and its subgroups, the current thread last. */
  @Deprecated
  public final void stop() {
    Thread me = Thread.currentThread();
    boolean mine = false;
    for (Thread t : allThreads()) {
      if (t == me) {
        mine = true;
      } else {
        t.stop();
      }
    }
    if (mine) {
      me.stop();
    }
  }

  /** Suspends every thread of the group and its subgroups, the current thread last. */
  @Deprecated
  public final void suspend() {
    Thread me = Thread.currentThread();
    boolean mine = false;
    for (Thread t : allThreads()) {
      if (t == me) {
        mine = true;
      } else {
        t.suspend();
      }
    }
    if (mine) {
      me.suspend();
    }
  }

  @Deprecated
  public final void resume() {
    for (Thread t : allThreads()) {
      t.resume();
    }
  }

  /** Does nothing and answers true, as Java 8 does. */
  @Deprecated
  public boolean allowThreadSuspension(boolean b) {
    return true;
  }

  /** Prints the group, its threads and its subgroups to System.out, four spaces a level. */
  public void list() {
    list(System.out, 0);
  }

  private void list(PrintStream out, int indent) {
    Thread[] threadSnapshot;
    ThreadGroup[] groupSnapshot;
    int nt;
    int ng;
    synchronized (this) {
      nt = nthreads;
      threadSnapshot = threads == null ? null : threads.clone();
      ng = ngroups;
      groupSnapshot = groups == null ? null : groups.clone();
    }
    out.println(spaces(indent) + this);
    String inner = spaces(indent + 4);
    for (int i = 0; i < nt; i++) {
      out.println(inner + threadSnapshot[i]);
    }
    for (int i = 0; i < ng; i++) {
      groupSnapshot[i].list(out, indent + 4);
    }
  }

  private static String spaces(int n) {
    char[] chars = new char[n];
    java.util.Arrays.fill(chars, ' ');
    return new String(chars);
  }

  public final void interrupt() {
    int n;
    ThreadGroup[] snapshot;
    synchronized (this) {
      for (int i = 0; i < nthreads; i++) {
        threads[i].interrupt();
      }
      n = ngroups;
      snapshot = groups == null ? null : groups.clone();
    }
    for (int i = 0; i < n; i++) {
      snapshot[i].interrupt();
    }
  }

  public final void destroy() {
    synchronized (this) {
      if (destroyed || nthreads > 0) {
        throw new IllegalThreadStateException();
      }
      if (parent != null) {
        destroyed = true;
        ngroups = 0;
        groups = null;
        nthreads = 0;
        threads = null;
      }
    }
    if (parent != null) {
      parent.remove(this);
    }
  }

  private final void add(ThreadGroup g) {
    synchronized (this) {
      if (destroyed) {
        throw new IllegalThreadStateException();
      }
      if (groups == null) {
        groups = new ThreadGroup[4];
      } else if (ngroups == groups.length) {
        ThreadGroup[] grown = new ThreadGroup[ngroups * 2];
        System.arraycopy(groups, 0, grown, 0, ngroups);
        groups = grown;
      }
      groups[ngroups++] = g;
    }
  }

  private void remove(ThreadGroup g) {
    synchronized (this) {
      if (destroyed) {
        return;
      }
      for (int i = 0; i < ngroups; i++) {
        if (groups[i] == g) {
          ngroups--;
          System.arraycopy(groups, i + 1, groups, i, ngroups - i);
          groups[ngroups] = null;
          break;
        }
      }
      if (daemon && nthreads == 0 && nUnstartedThreads == 0 && ngroups == 0) {
        destroy();
      }
    }
  }

  void addUnstarted() {
    synchronized (this) {
      if (destroyed) {
        throw new IllegalThreadStateException();
      }
      nUnstartedThreads++;
    }
  }

  void add(Thread t) {
    synchronized (this) {
      if (destroyed) {
        throw new IllegalThreadStateException();
      }
      if (threads == null) {
        threads = new Thread[4];
      } else if (nthreads == threads.length) {
        Thread[] grown = new Thread[nthreads * 2];
        System.arraycopy(threads, 0, grown, 0, nthreads);
        threads = grown;
      }
      threads[nthreads++] = t;
      nUnstartedThreads--;
    }
  }

  void threadStartFailed(Thread t) {
    synchronized (this) {
      remove(t);
      nUnstartedThreads++;
    }
  }

  void threadTerminated(Thread t) {
    synchronized (this) {
      remove(t);
      if (nthreads == 0) {
        notifyAll();
      }
      if (daemon && nthreads == 0 && nUnstartedThreads == 0 && ngroups == 0) {
        destroy();
      }
    }
  }

  private void remove(Thread t) {
    synchronized (this) {
      if (destroyed) {
        return;
      }
      for (int i = 0; i < nthreads; i++) {
        if (threads[i] == t) {
          nthreads--;
          System.arraycopy(threads, i + 1, threads, i, nthreads - i);
          threads[nthreads] = null;
          break;
        }
      }
    }
  }

  /**
   * Passes the exception to the parent group; at the root, to the default handler, or prints
   * it as "Exception in thread" with the stack trace unless it is a ThreadDeath.
   */
  @Override
  public void uncaughtException(Thread t, Throwable e) {
    if (parent != null) {
      parent.uncaughtException(t, e);
      return;
    }
    Thread.UncaughtExceptionHandler handler = Thread.getDefaultUncaughtExceptionHandler();
    if (handler != null) {
      handler.uncaughtException(t, e);
    } else if (!(e instanceof ThreadDeath)) {
      PrintStream err = System.err;
      err.print("Exception in thread \"" + t.getName() + "\" ");
      e.printStackTrace(err);
    }
  }

  @Override
  public String toString() {
    return getClass().getName() + "[name=" + getName() + ",maxpri=" + maxPriority + "]";
  }
}
