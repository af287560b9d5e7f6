package java.util.concurrent;

/**
 * Runs tasks on an executor and queues each future as its task completes, for take and poll.
 */
public class ExecutorCompletionService<V> implements CompletionService<V> {
  private final Executor executor;
  private final AbstractExecutorService aes;
  private final BlockingQueue<Future<V>> completionQueue;

  /** A future that queues itself once done. */
  private final class QueueingFuture extends FutureTask<Void> {
    private final Future<V> task;

    QueueingFuture(RunnableFuture<V> task) {
      super(task, null);
      this.task = task;
    }

    @Override
    protected void done() {
      completionQueue.add(task);
    }
  }

  public ExecutorCompletionService(Executor executor) {
    this(executor, new LinkedBlockingQueue<Future<V>>());
  }

  public ExecutorCompletionService(Executor executor, BlockingQueue<Future<V>> completionQueue) {
    if (executor == null || completionQueue == null) {
      throw new NullPointerException();
    }
    this.executor = executor;
    this.aes = executor instanceof AbstractExecutorService
        ? (AbstractExecutorService) executor : null;
    this.completionQueue = completionQueue;
  }

  private RunnableFuture<V> newTaskFor(Callable<V> task) {
    return aes == null ? new FutureTask<V>(task) : aes.newTaskFor(task);
  }

  private RunnableFuture<V> newTaskFor(Runnable task, V result) {
    return aes == null ? new FutureTask<V>(task, result) : aes.newTaskFor(task, result);
  }

  @Override
  public Future<V> submit(Callable<V> task) {
    if (task == null) {
      throw new NullPointerException();
    }
    RunnableFuture<V> f = newTaskFor(task);
    executor.execute(new QueueingFuture(f));
    return f;
  }

  @Override
  public Future<V> submit(Runnable task, V result) {
    if (task == null) {
      throw new NullPointerException();
    }
    RunnableFuture<V> f = newTaskFor(task, result);
    executor.execute(new QueueingFuture(f));
    return f;
  }

  @Override
  public Future<V> take() throws InterruptedException {
    return completionQueue.take();
  }

  @Override
  public Future<V> poll() {
    return completionQueue.poll();
  }

  @Override
  public Future<V> poll(long timeout, TimeUnit unit) throws InterruptedException {
    return completionQueue.poll(timeout, unit);
  }
}
