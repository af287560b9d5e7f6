package java.util.concurrent;

/** A future that is its own task: running it completes it. */
public interface RunnableFuture<V> extends Runnable, Future<V> {
  @Override
  void run();
}
