package java.util.concurrent;

/** Makes the threads an executor runs its tasks in. */
public interface ThreadFactory {
  Thread newThread(Runnable r);
}
