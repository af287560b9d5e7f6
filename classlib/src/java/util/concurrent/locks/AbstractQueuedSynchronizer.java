package java.util.concurrent.locks;

import java.util.ArrayList;
import java.util.Collection;
import java.util.concurrent.TimeUnit;
import sun.misc.Unsafe;

/**
 * A framework for locks and synchronizers over an int state and a first-in first-out queue of
 * waiting threads. Subclasses say when the state may be acquired and released (tryAcquire,
 * tryRelease and their shared forms); this class queues the threads that cannot, parks them,
 * and wakes the first when a release may let it through.
 *
 * <p>The queue is a doubly linked list entered at its tail by compare-and-swap. Its head is a
 * node whose thread holds (or last held) the state. A waiting node parks once its predecessor
 * carries SIGNAL, which tells the predecessor's releaser to unpark its successor. A cancelled
 * node (timed out or interrupted) stays CANCELLED until its neighbours link past it. Condition
 * waiters wait in a separate singly linked list and are moved onto the queue when signalled.
 */
public abstract class AbstractQueuedSynchronizer extends AbstractOwnableSynchronizer
    implements java.io.Serializable {
  private static final long serialVersionUID = 7373984972572414691L;

  private static final Unsafe U = Unsafe.getUnsafe();
  private static final long STATE;
  private static final long HEAD;
  private static final long TAIL;
  private static final long WAIT_STATUS;
  private static final long NEXT;

  static {
    try {
      STATE = U.objectFieldOffset(AbstractQueuedSynchronizer.class.getDeclaredField("state"));
      HEAD = U.objectFieldOffset(AbstractQueuedSynchronizer.class.getDeclaredField("head"));
      TAIL = U.objectFieldOffset(AbstractQueuedSynchronizer.class.getDeclaredField("tail"));
      WAIT_STATUS = U.objectFieldOffset(Node.class.getDeclaredField("waitStatus"));
      NEXT = U.objectFieldOffset(Node.class.getDeclaredField("next"));
    } catch (NoSuchFieldException e) {
      throw new Error(e);
    }
  }

  /** Below this many nanoseconds a timed acquisition spins instead of parking. */
  static final long SPIN_FOR_TIMEOUT_THRESHOLD = 1000L;

  /** A waiting thread's place in the queue, or in a condition's wait list. */
  static final class Node {
    static final Node SHARED = new Node();
    static final Node EXCLUSIVE = null;

    static final int CANCELLED = 1;
    static final int SIGNAL = -1;
    static final int CONDITION = -2;
    static final int PROPAGATE = -3;

    volatile int waitStatus;
    volatile Node prev;
    volatile Node next;
    volatile Thread thread;
    // The next waiter on a condition, or SHARED for a shared acquisition.
    Node nextWaiter;

    Node() {}

    Node(Thread thread, Node mode) {
      this.nextWaiter = mode;
      this.thread = thread;
    }

    Node(Thread thread, int waitStatus) {
      this.waitStatus = waitStatus;
      this.thread = thread;
    }

    boolean isShared() {
      return nextWaiter == SHARED;
    }

    Node predecessor() {
      Node p = prev;
      if (p == null) {
        throw new NullPointerException();
      }
      return p;
    }
  }

  private transient volatile Node head;
  private transient volatile Node tail;
  private volatile int state;

  protected AbstractQueuedSynchronizer() {}

  protected final int getState() {
    return state;
  }

  protected final void setState(int newState) {
    state = newState;
  }

  protected final boolean compareAndSetState(int expect, int update) {
    return U.compareAndSwapInt(this, STATE, expect, update);
  }

  private static boolean casStatus(Node node, int expect, int update) {
    return U.compareAndSwapInt(node, WAIT_STATUS, expect, update);
  }

  private static boolean casNext(Node node, Node expect, Node update) {
    return U.compareAndSwapObject(node, NEXT, expect, update);
  }

  private boolean casTail(Node expect, Node update) {
    return U.compareAndSwapObject(this, TAIL, expect, update);
  }

  // ---- The queue ----

  /** Appends node at the tail (making the queue's first head if there is none); its predecessor. */
  private Node enq(Node node) {
    for (;;) {
      Node t = tail;
      if (t == null) {
        if (U.compareAndSwapObject(this, HEAD, null, new Node())) {
          tail = head;
        }
      } else {
        node.prev = t;
        if (casTail(t, node)) {
          t.next = node;
          return t;
        }
      }
    }
  }

  private Node addWaiter(Node mode) {
    Node node = new Node(Thread.currentThread(), mode);
    enq(node);
    return node;
  }

  private void setHead(Node node) {
    head = node;
    node.thread = null;
    node.prev = null;
  }

  /** Wakes the first live successor of node. */
  private void unparkSuccessor(Node node) {
    int ws = node.waitStatus;
    if (ws < 0) {
      casStatus(node, ws, 0);
    }
    Node s = node.next;
    if (s == null || s.waitStatus > 0) {
      s = null;
      for (Node t = tail; t != null && t != node; t = t.prev) {
        if (t.waitStatus <= 0) {
          s = t;
        }
      }
    }
    if (s != null) {
      LockSupport.unpark(s.thread);
    }
  }

  /** Wakes the head's successor for a shared release and makes sure the wake propagates. */
  private void doReleaseShared() {
    for (;;) {
      Node h = head;
      if (h != null && h != tail) {
        int ws = h.waitStatus;
        if (ws == Node.SIGNAL) {
          if (!casStatus(h, Node.SIGNAL, 0)) {
            continue;
          }
          unparkSuccessor(h);
        } else if (ws == 0 && !casStatus(h, 0, Node.PROPAGATE)) {
          continue;
        }
      }
      if (h == head) {
        break;
      }
    }
  }

  private void setHeadAndPropagate(Node node, int propagate) {
    Node h = head;
    setHead(node);
    if (propagate > 0 || h == null || h.waitStatus < 0 || (h = head) == null
        || h.waitStatus < 0) {
      Node s = node.next;
      if (s == null || s.isShared()) {
        doReleaseShared();
      }
    }
  }

  /** Takes node out of the queue after a timeout or interrupt. */
  private void cancelAcquire(Node node) {
    if (node == null) {
      return;
    }
    node.thread = null;
    Node pred = node.prev;
    while (pred.waitStatus > 0) {
      node.prev = pred = pred.prev;
    }
    Node predNext = pred.next;
    node.waitStatus = Node.CANCELLED;
    if (node == tail && casTail(node, pred)) {
      casNext(pred, predNext, null);
    } else {
      int ws;
      if (pred != head
          && ((ws = pred.waitStatus) == Node.SIGNAL
              || (ws <= 0 && casStatus(pred, ws, Node.SIGNAL)))
          && pred.thread != null) {
        Node next = node.next;
        if (next != null && next.waitStatus <= 0) {
          casNext(pred, predNext, next);
        }
      } else {
        unparkSuccessor(node);
      }
      node.next = node;
    }
  }

  /**
   * Whether a thread that failed to acquire should park: only once its predecessor carries
   * SIGNAL. Links past cancelled predecessors on the way.
   */
  private static boolean shouldParkAfterFailedAcquire(Node pred, Node node) {
    int ws = pred.waitStatus;
    if (ws == Node.SIGNAL) {
      return true;
    }
    if (ws > 0) {
      do {
        node.prev = pred = pred.prev;
      } while (pred.waitStatus > 0);
      pred.next = node;
    } else {
      casStatus(pred, ws, Node.SIGNAL);
    }
    return false;
  }

  private boolean parkAndCheckInterrupt() {
    LockSupport.park(this);
    return Thread.interrupted();
  }

  /** Acquires for a node already queued, uninterruptibly; whether the thread was interrupted. */
  final boolean acquireQueued(Node node, int arg) {
    boolean failed = true;
    try {
      boolean interrupted = false;
      for (;;) {
        Node p = node.predecessor();
        if (p == head && tryAcquire(arg)) {
          setHead(node);
          p.next = null;
          failed = false;
          return interrupted;
        }
        if (shouldParkAfterFailedAcquire(p, node) && parkAndCheckInterrupt()) {
          interrupted = true;
        }
      }
    } finally {
      if (failed) {
        cancelAcquire(node);
      }
    }
  }

  /**
   * Queues the current thread and acquires, exclusively or shared: false when the deadline
   * (if timed) passes first; InterruptedException on an interrupt if interruptible, else the
   * interrupt is kept for the caller (the answer is then true with the thread interrupted).
   */
  private boolean doAcquire(int arg, boolean shared, boolean interruptible, boolean timed,
      long nanosTimeout) throws InterruptedException {
    if (timed && nanosTimeout <= 0L) {
      return false;
    }
    long deadline = timed ? System.nanoTime() + nanosTimeout : 0L;
    Node node = addWaiter(shared ? Node.SHARED : Node.EXCLUSIVE);
    boolean failed = true;
    boolean interrupted = false;
    try {
      for (;;) {
        Node p = node.predecessor();
        if (p == head) {
          if (shared) {
            int r = tryAcquireShared(arg);
            if (r >= 0) {
              setHeadAndPropagate(node, r);
              p.next = null;
              failed = false;
              return true;
            }
          } else if (tryAcquire(arg)) {
            setHead(node);
            p.next = null;
            failed = false;
            return true;
          }
        }
        long left = 0L;
        if (timed) {
          left = deadline - System.nanoTime();
          if (left <= 0L) {
            return false;
          }
        }
        if (shouldParkAfterFailedAcquire(p, node)) {
          if (!timed) {
            LockSupport.park(this);
          } else if (left > SPIN_FOR_TIMEOUT_THRESHOLD) {
            LockSupport.parkNanos(this, left);
          }
          if (Thread.interrupted()) {
            if (interruptible) {
              throw new InterruptedException();
            }
            interrupted = true;
          }
        }
      }
    } finally {
      if (failed) {
        cancelAcquire(node);
      }
      if (interrupted) {
        Thread.currentThread().interrupt();
      }
    }
  }

  // ---- What subclasses define ----

  protected boolean tryAcquire(int arg) {
    throw new UnsupportedOperationException();
  }

  protected boolean tryRelease(int arg) {
    throw new UnsupportedOperationException();
  }

  protected int tryAcquireShared(int arg) {
    throw new UnsupportedOperationException();
  }

  protected boolean tryReleaseShared(int arg) {
    throw new UnsupportedOperationException();
  }

  protected boolean isHeldExclusively() {
    throw new UnsupportedOperationException();
  }

  // ---- Acquiring and releasing ----

  public final void acquire(int arg) {
    if (!tryAcquire(arg) && acquireQueued(addWaiter(Node.EXCLUSIVE), arg)) {
      Thread.currentThread().interrupt();
    }
  }

  public final void acquireInterruptibly(int arg) throws InterruptedException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    if (!tryAcquire(arg)) {
      doAcquire(arg, false, true, false, 0L);
    }
  }

  public final boolean tryAcquireNanos(int arg, long nanosTimeout) throws InterruptedException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    return tryAcquire(arg) || doAcquire(arg, false, true, true, nanosTimeout);
  }

  public final boolean release(int arg) {
    if (tryRelease(arg)) {
      Node h = head;
      if (h != null && h.waitStatus != 0) {
        unparkSuccessor(h);
      }
      return true;
    }
    return false;
  }

  public final void acquireShared(int arg) {
    if (tryAcquireShared(arg) < 0) {
      try {
        doAcquire(arg, true, false, false, 0L);
      } catch (InterruptedException e) {
        throw new InternalError(e);
      }
    }
  }

  public final void acquireSharedInterruptibly(int arg) throws InterruptedException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    if (tryAcquireShared(arg) < 0) {
      doAcquire(arg, true, true, false, 0L);
    }
  }

  public final boolean tryAcquireSharedNanos(int arg, long nanosTimeout)
      throws InterruptedException {
    if (Thread.interrupted()) {
      throw new InterruptedException();
    }
    return tryAcquireShared(arg) >= 0 || doAcquire(arg, true, true, true, nanosTimeout);
  }

  public final boolean releaseShared(int arg) {
    if (tryReleaseShared(arg)) {
      doReleaseShared();
      return true;
    }
    return false;
  }

  // ---- Queue inspection ----

  public final boolean hasQueuedThreads() {
    return head != tail;
  }

  public final boolean hasContended() {
    return head != null;
  }

  public final Thread getFirstQueuedThread() {
    if (head == tail) {
      return null;
    }
    Thread first = null;
    for (Node p = tail; p != null && p != head; p = p.prev) {
      Thread t = p.thread;
      if (t != null) {
        first = t;
      }
    }
    return first;
  }

  public final boolean isQueued(Thread thread) {
    if (thread == null) {
      throw new NullPointerException();
    }
    for (Node p = tail; p != null; p = p.prev) {
      if (p.thread == thread) {
        return true;
      }
    }
    return false;
  }

  /** Whether the first queued thread waits for an exclusive acquisition. */
  final boolean apparentlyFirstQueuedIsExclusive() {
    Node h = head;
    Node s;
    return h != null && (s = h.next) != null && !s.isShared() && s.thread != null;
  }

  public final boolean hasQueuedPredecessors() {
    Node t = tail;
    Node h = head;
    Node s;
    return h != t && ((s = h.next) == null || s.thread != Thread.currentThread());
  }

  public final int getQueueLength() {
    int n = 0;
    for (Node p = tail; p != null; p = p.prev) {
      if (p.thread != null) {
        ++n;
      }
    }
    return n;
  }

  private Collection<Thread> queued(int which) {
    ArrayList<Thread> list = new ArrayList<Thread>();
    for (Node p = tail; p != null; p = p.prev) {
      Thread t = p.thread;
      if (t != null && (which == 0 || (which == 1) == !p.isShared())) {
        list.add(t);
      }
    }
    return list;
  }

  public final Collection<Thread> getQueuedThreads() {
    return queued(0);
  }

  public final Collection<Thread> getExclusiveQueuedThreads() {
    return queued(1);
  }

  public final Collection<Thread> getSharedQueuedThreads() {
    return queued(2);
  }

  public String toString() {
    return super.toString() + "[State = " + getState() + ", "
        + (hasQueuedThreads() ? "non" : "") + "empty queue]";
  }

  // ---- Support for conditions ----

  /** Whether a node that started on a condition list is now on the queue. */
  final boolean isOnSyncQueue(Node node) {
    if (node.waitStatus == Node.CONDITION || node.prev == null) {
      return false;
    }
    if (node.next != null) {
      return true;
    }
    for (Node t = tail; t != null; t = t.prev) {
      if (t == node) {
        return true;
      }
    }
    return false;
  }

  /** Moves a signalled condition node onto the queue; false if it was cancelled. */
  final boolean transferForSignal(Node node) {
    if (!casStatus(node, Node.CONDITION, 0)) {
      return false;
    }
    Node p = enq(node);
    int ws = p.waitStatus;
    if (ws > 0 || !casStatus(p, ws, Node.SIGNAL)) {
      LockSupport.unpark(node.thread);
    }
    return true;
  }

  /**
   * Moves a condition node onto the queue after its wait was cut short: true when that
   * happened before a signal, false when a signal came first (then waits for its transfer).
   */
  final boolean transferAfterCancelledWait(Node node) {
    if (casStatus(node, Node.CONDITION, 0)) {
      enq(node);
      return true;
    }
    while (!isOnSyncQueue(node)) {
      Thread.yield();
    }
    return false;
  }

  /** Releases the whole state for a condition wait; its saved value. */
  final int fullyRelease(Node node) {
    boolean failed = true;
    try {
      int saved = getState();
      if (release(saved)) {
        failed = false;
        return saved;
      }
      throw new IllegalMonitorStateException();
    } finally {
      if (failed) {
        node.waitStatus = Node.CANCELLED;
      }
    }
  }

  public final boolean owns(ConditionObject condition) {
    return condition.isOwnedBy(this);
  }

  private void checkOwner(ConditionObject condition) {
    if (!owns(condition)) {
      throw new IllegalArgumentException("Not owner");
    }
  }

  public final boolean hasWaiters(ConditionObject condition) {
    checkOwner(condition);
    return condition.hasWaiters();
  }

  public final int getWaitQueueLength(ConditionObject condition) {
    checkOwner(condition);
    return condition.getWaitQueueLength();
  }

  public final Collection<Thread> getWaitingThreads(ConditionObject condition) {
    checkOwner(condition);
    return condition.getWaitingThreads();
  }

  /** A Condition over this synchronizer, for subclasses whose exclusive mode is a lock. */
  public class ConditionObject implements Condition, java.io.Serializable {
    private static final long serialVersionUID = 1173984872572414699L;
    private static final int REINTERRUPT = 1;
    private static final int THROW_IE = -1;

    private transient Node firstWaiter;
    private transient Node lastWaiter;

    public ConditionObject() {}

    final boolean isOwnedBy(AbstractQueuedSynchronizer sync) {
      return sync == AbstractQueuedSynchronizer.this;
    }

    private Node addConditionWaiter() {
      if (!isHeldExclusively()) {
        throw new IllegalMonitorStateException();
      }
      Node t = lastWaiter;
      if (t != null && t.waitStatus != Node.CONDITION) {
        unlinkCancelledWaiters();
        t = lastWaiter;
      }
      Node node = new Node(Thread.currentThread(), Node.CONDITION);
      if (t == null) {
        firstWaiter = node;
      } else {
        t.nextWaiter = node;
      }
      lastWaiter = node;
      return node;
    }

    private void unlinkCancelledWaiters() {
      Node t = firstWaiter;
      Node trail = null;
      while (t != null) {
        Node next = t.nextWaiter;
        if (t.waitStatus != Node.CONDITION) {
          t.nextWaiter = null;
          if (trail == null) {
            firstWaiter = next;
          } else {
            trail.nextWaiter = next;
          }
          if (next == null) {
            lastWaiter = trail;
          }
        } else {
          trail = t;
        }
        t = next;
      }
    }

    public final void signal() {
      if (!isHeldExclusively()) {
        throw new IllegalMonitorStateException();
      }
      Node first = firstWaiter;
      while (first != null) {
        firstWaiter = first.nextWaiter;
        if (firstWaiter == null) {
          lastWaiter = null;
        }
        first.nextWaiter = null;
        if (transferForSignal(first)) {
          return;
        }
        first = firstWaiter;
      }
    }

    public final void signalAll() {
      if (!isHeldExclusively()) {
        throw new IllegalMonitorStateException();
      }
      Node first = firstWaiter;
      firstWaiter = lastWaiter = null;
      while (first != null) {
        Node next = first.nextWaiter;
        first.nextWaiter = null;
        transferForSignal(first);
        first = next;
      }
    }

    public final void awaitUninterruptibly() {
      Node node = addConditionWaiter();
      int saved = fullyRelease(node);
      boolean interrupted = false;
      while (!isOnSyncQueue(node)) {
        LockSupport.park(this);
        if (Thread.interrupted()) {
          interrupted = true;
        }
      }
      if (acquireQueued(node, saved) || interrupted) {
        Thread.currentThread().interrupt();
      }
    }

    private int checkInterruptWhileWaiting(Node node) {
      return Thread.interrupted() ? (transferAfterCancelledWait(node) ? THROW_IE : REINTERRUPT)
                                  : 0;
    }

    /** Waits, with a deadline if timed; whether the deadline had passed (only when timed). */
    private boolean doAwait(boolean timed, long deadline) throws InterruptedException {
      if (Thread.interrupted()) {
        throw new InterruptedException();
      }
      Node node = addConditionWaiter();
      int saved = fullyRelease(node);
      boolean timedOut = false;
      int interruptMode = 0;
      while (!isOnSyncQueue(node)) {
        if (timed) {
          long left = deadline - System.nanoTime();
          if (left <= 0L) {
            timedOut = transferAfterCancelledWait(node);
            break;
          }
          if (left > SPIN_FOR_TIMEOUT_THRESHOLD) {
            LockSupport.parkNanos(this, left);
          }
        } else {
          LockSupport.park(this);
        }
        if ((interruptMode = checkInterruptWhileWaiting(node)) != 0) {
          break;
        }
      }
      if (acquireQueued(node, saved) && interruptMode != THROW_IE) {
        interruptMode = REINTERRUPT;
      }
      if (node.nextWaiter != null) {
        unlinkCancelledWaiters();
      }
      if (interruptMode == THROW_IE) {
        throw new InterruptedException();
      } else if (interruptMode == REINTERRUPT) {
        Thread.currentThread().interrupt();
      }
      return timedOut;
    }

    public final void await() throws InterruptedException {
      doAwait(false, 0L);
    }

    public final long awaitNanos(long nanosTimeout) throws InterruptedException {
      long deadline = System.nanoTime() + nanosTimeout;
      doAwait(true, deadline);
      return deadline - System.nanoTime();
    }

    public final boolean await(long time, TimeUnit unit) throws InterruptedException {
      long nanos = unit.toNanos(time);
      return !doAwait(true, System.nanoTime() + nanos);
    }

    public final boolean awaitUntil(java.util.Date deadline) throws InterruptedException {
      long millis = deadline.getTime() - System.currentTimeMillis();
      // Past about 146 years the wait is as good as unbounded.
      long nanos = TimeUnit.MILLISECONDS.toNanos(Math.min(millis, Long.MAX_VALUE / 4_000_000L));
      return !doAwait(true, System.nanoTime() + nanos);
    }

    protected final boolean hasWaiters() {
      if (!isHeldExclusively()) {
        throw new IllegalMonitorStateException();
      }
      for (Node w = firstWaiter; w != null; w = w.nextWaiter) {
        if (w.waitStatus == Node.CONDITION) {
          return true;
        }
      }
      return false;
    }

    protected final int getWaitQueueLength() {
      if (!isHeldExclusively()) {
        throw new IllegalMonitorStateException();
      }
      int n = 0;
      for (Node w = firstWaiter; w != null; w = w.nextWaiter) {
        if (w.waitStatus == Node.CONDITION) {
          ++n;
        }
      }
      return n;
    }

    protected final Collection<Thread> getWaitingThreads() {
      if (!isHeldExclusively()) {
        throw new IllegalMonitorStateException();
      }
      ArrayList<Thread> list = new ArrayList<Thread>();
      for (Node w = firstWaiter; w != null; w = w.nextWaiter) {
        if (w.waitStatus == Node.CONDITION) {
          Thread t = w.thread;
          if (t != null) {
            list.add(t);
          }
        }
      }
      return list;
    }
  }
}
