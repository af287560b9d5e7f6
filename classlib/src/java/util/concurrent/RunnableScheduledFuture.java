package java.util.concurrent;

/** A scheduled future that is its own task, run once or periodically. */
public interface RunnableScheduledFuture<V> extends RunnableFuture<V>, ScheduledFuture<V> {
  boolean isPeriodic();
}
