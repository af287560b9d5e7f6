package pa;

/** Fields of every access for AtomicsTour's field updaters, reached from another package. */
public class Volatiles {
  public volatile int open;
  protected volatile int guarded;
  protected volatile long guardedLong;
  protected volatile String guardedText;
  volatile int packaged;
}
