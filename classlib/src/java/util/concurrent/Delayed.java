package java.util.concurrent;

/** An object that is due after a delay, ordered by that delay. */
public interface Delayed extends Comparable<Delayed> {
  long getDelay(TimeUnit unit);
}
