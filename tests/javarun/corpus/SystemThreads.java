import java.lang.ref.ReferenceQueue;
import java.lang.ref.WeakReference;

/**
 * The runtime's own Java threads that every program has: "Reference Handler" (priority 10,
 * java.lang.ref's Thread subclass) and "Finalizer" (priority 8), daemons of the system group.
 * A weak reference to a dropped object is cleared and enqueued through the reference
 * handler, and dropped objects' finalizers run on the Finalizer thread. Collections are asked for until each happens
 * (bounded), so the output does not depend on timing.
 */
public class SystemThreads {
  static volatile String finalizedOn;

  @Override
  protected void finalize() {
    Thread t = Thread.currentThread();
    finalizedOn = t.getName() + " daemon " + t.isDaemon() + " group " + t.getThreadGroup().getName();
  }

  static WeakReference<Object> dropped(ReferenceQueue<Object> queue) {
    return new WeakReference<Object>(new int[] {1, 2, 3}, queue);
  }

  // Several, made in a frame of their own: one of them is enough.
  static void dropFinalizable() {
    for (int i = 0; i < 16; i++) {
      new SystemThreads();
    }
  }

  public static void main(String[] args) throws InterruptedException {
    ThreadGroup system = Thread.currentThread().getThreadGroup();
    while (system.getParent() != null) {
      system = system.getParent();
    }
    Thread[] threads = new Thread[64];
    int count = system.enumerate(threads, true);
    for (int i = 0; i < count; i++) {
      Thread t = threads[i];
      if (t.getName().equals("Reference Handler") || t.getName().equals("Finalizer")) {
        System.out.println(t.getName() + ": daemon " + t.isDaemon() + ", priority "
            + t.getPriority() + ", group " + t.getThreadGroup().getName() + ", alive "
            + t.isAlive());
      }
      // The reference handler is java.lang.ref's own Thread subclass, started as any thread.
      if (t.getName().equals("Reference Handler")) {
        System.out.println(t.getName() + ": " + t.getClass().getName() + ", a Thread subclass "
            + (t.getClass().getSuperclass() == Thread.class));
      }
    }

    ReferenceQueue<Object> queue = new ReferenceQueue<Object>();
    WeakReference<Object> weak = dropped(queue);
    Object polled = null;
    for (int attempt = 0; attempt < 1000 && polled == null; attempt++) {
      System.gc();
      polled = queue.remove(5);
    }
    System.out.println("enqueued " + (polled == weak) + ", cleared " + (weak.get() == null));

    dropFinalizable();
    for (int attempt = 0; attempt < 1000 && finalizedOn == null; attempt++) {
      System.gc();
      Thread.sleep(5);
    }
    System.out.println("finalized on " + finalizedOn);
  }
}
