package java.util.concurrent;

/** A fork-join task whose result is what compute() answers. */
public abstract class RecursiveTask<V> extends ForkJoinTask<V> {
  private static final long serialVersionUID = 5232453952276485270L;

  V result;

  public RecursiveTask() {}

  protected abstract V compute();

  @Override
  public final V getRawResult() {
    return result;
  }

  @Override
  protected final void setRawResult(V value) {
    result = value;
  }

  @Override
  protected final boolean exec() {
    result = compute();
    return true;
  }
}
