package java.util.concurrent;

/**
 * A reusable barrier whose number of parties may change from phase to phase, arranged in a tree
 * of phasers. A phaser whose own parties have all arrived arrives once at its parent; the root
 * advances the phase of the whole tree, asking {@link #onAdvance} whether to terminate.
 *
 * <p>Every phaser of a tree changes its counts under the root's monitor, and waiting threads
 * wait on it. A child learns of the root's advance when it next looks: it then takes the root's
 * phase and counts all its parties as unarrived again.
 */
public class Phaser {
  private static final int MAX_PARTIES = 0xffff;
  private static final int MAX_PHASE = Integer.MAX_VALUE;

  private final Phaser parent;
  private final Phaser root;
  /** The monitor of the whole tree (the root's). */
  private final Object treeLock;

  private int phase;
  private int parties;
  private int unarrived;

  public Phaser() {
    this(null, 0);
  }

  public Phaser(int parties) {
    this(null, parties);
  }

  public Phaser(Phaser parent) {
    this(parent, 0);
  }

  public Phaser(Phaser parent, int parties) {
    if (parties < 0 || parties > MAX_PARTIES) {
      throw new IllegalArgumentException("Illegal number of parties");
    }
    this.parent = parent;
    if (parent != null) {
      this.root = parent.root;
      this.treeLock = root.treeLock;
      synchronized (treeLock) {
        this.phase = parties > 0 ? parent.registerLocked(1) : parent.currentPhase();
        this.parties = parties;
        this.unarrived = parties;
      }
    } else {
      this.root = this;
      this.treeLock = new Object();
      this.parties = parties;
      this.unarrived = parties;
    }
  }

  /** Brings a child's phase up to the root's; called under the tree's monitor. */
  private void reconcile() {
    if (root != this && phase != root.phase) {
      phase = root.phase;
      if (phase >= 0) {
        unarrived = parties;
      }
    }
  }

  private int currentPhase() {
    reconcile();
    return phase;
  }

  private String stateText() {
    return super.toString() + "[phase = " + phase + " parties = " + parties + " arrived = "
        + (parties - unarrived) + "]";
  }

  /** Adds registrations parties; called under the tree's monitor. */
  private int registerLocked(int registrations) {
    for (;;) {
      reconcile();
      if (phase < 0) {
        return phase;
      }
      if (registrations > MAX_PARTIES - parties) {
        throw new IllegalStateException(
            "Attempt to register more than " + MAX_PARTIES + " parties for " + stateText());
      }
      if (parties > 0 && unarrived == 0) {
        // Every party here has arrived and the tree is advancing: join the next phase.
        waitUninterruptibly();
        continue;
      }
      if (parent != null && parties == 0) {
        int p = parent.registerLocked(1);
        if (p < 0) {
          phase = p;
          return p;
        }
        phase = p;
      }
      parties += registrations;
      unarrived += registrations;
      return phase;
    }
  }

  private void waitUninterruptibly() {
    boolean interrupted = false;
    for (;;) {
      try {
        treeLock.wait();
        break;
      } catch (InterruptedException e) {
        interrupted = true;
      }
    }
    if (interrupted) {
      Thread.currentThread().interrupt();
    }
  }

  /** One arrival, deregistering the party when asked; called under the tree's monitor. */
  private int arriveLocked(boolean deregister) {
    reconcile();
    int arrivedPhase = phase;
    if (arrivedPhase < 0) {
      return arrivedPhase;
    }
    if (unarrived <= 0) {
      throw new IllegalStateException("Attempted arrival of unregistered party for " + stateText());
    }
    unarrived--;
    if (deregister) {
      parties--;
    }
    if (unarrived == 0) {
      if (root == this) {
        int next = (arrivedPhase + 1) & MAX_PHASE;
        boolean terminate = onAdvance(arrivedPhase, parties);
        phase = terminate ? next | Integer.MIN_VALUE : next;
        unarrived = parties;
        treeLock.notifyAll();
      } else {
        int p = parent.arriveLocked(parties == 0);
        if (p < 0) {
          phase = root.phase;
        }
      }
    }
    return arrivedPhase;
  }

  public int register() {
    synchronized (treeLock) {
      return registerLocked(1);
    }
  }

  public int bulkRegister(int parties) {
    if (parties < 0) {
      throw new IllegalArgumentException();
    }
    synchronized (treeLock) {
      if (parties == 0) {
        return currentPhase();
      }
      return registerLocked(parties);
    }
  }

  public int arrive() {
    synchronized (treeLock) {
      return arriveLocked(false);
    }
  }

  public int arriveAndDeregister() {
    synchronized (treeLock) {
      return arriveLocked(true);
    }
  }

  public int arriveAndAwaitAdvance() {
    synchronized (treeLock) {
      int p = arriveLocked(false);
      if (p < 0) {
        return p;
      }
      return awaitLocked(p);
    }
  }

  /** Waits, not interruptibly, while the phase is p; called under the tree's monitor. */
  private int awaitLocked(int p) {
    boolean interrupted = false;
    while (currentPhase() == p) {
      try {
        treeLock.wait();
      } catch (InterruptedException e) {
        interrupted = true;
      }
    }
    if (interrupted) {
      Thread.currentThread().interrupt();
    }
    return phase;
  }

  public int awaitAdvance(int phase) {
    synchronized (treeLock) {
      int p = currentPhase();
      if (phase < 0) {
        return phase;
      }
      if (p != phase) {
        return p;
      }
      return awaitLocked(p);
    }
  }

  public int awaitAdvanceInterruptibly(int phase) throws InterruptedException {
    synchronized (treeLock) {
      int p = currentPhase();
      if (phase < 0) {
        return phase;
      }
      if (p != phase) {
        return p;
      }
      if (Thread.interrupted()) {
        throw new InterruptedException();
      }
      while (currentPhase() == p) {
        treeLock.wait();
      }
      return this.phase;
    }
  }

  public int awaitAdvanceInterruptibly(int phase, long timeout, TimeUnit unit)
      throws InterruptedException, TimeoutException {
    long nanos = unit.toNanos(timeout);
    synchronized (treeLock) {
      int p = currentPhase();
      if (phase < 0) {
        return phase;
      }
      if (p != phase) {
        return p;
      }
      if (Thread.interrupted()) {
        throw new InterruptedException();
      }
      long deadline = System.nanoTime() + nanos;
      while (currentPhase() == p) {
        if (nanos <= 0L) {
          throw new TimeoutException();
        }
        long millis = nanos / 1000000L;
        treeLock.wait(millis, (int) (nanos % 1000000L));
        nanos = deadline - System.nanoTime();
      }
      return this.phase;
    }
  }

  public void forceTermination() {
    synchronized (treeLock) {
      if (root.phase >= 0) {
        root.phase |= Integer.MIN_VALUE;
        treeLock.notifyAll();
      }
    }
  }

  public final int getPhase() {
    synchronized (treeLock) {
      return currentPhase();
    }
  }

  public int getRegisteredParties() {
    synchronized (treeLock) {
      reconcile();
      return parties;
    }
  }

  public int getArrivedParties() {
    synchronized (treeLock) {
      reconcile();
      return parties - unarrived;
    }
  }

  public int getUnarrivedParties() {
    synchronized (treeLock) {
      reconcile();
      return unarrived;
    }
  }

  public Phaser getParent() {
    return parent;
  }

  public Phaser getRoot() {
    return root;
  }

  public boolean isTerminated() {
    synchronized (treeLock) {
      return root.phase < 0;
    }
  }

  protected boolean onAdvance(int phase, int registeredParties) {
    return registeredParties == 0;
  }

  @Override
  public String toString() {
    synchronized (treeLock) {
      reconcile();
      return stateText();
    }
  }
}
