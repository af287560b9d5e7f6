import java.lang.ref.ReferenceQueue;
import java.lang.ref.SoftReference;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

/**
 * A weak-reference and finalization round: weak references to dropped objects are cleared and
 * enqueued after collections, those to live objects stay, a soft reference to a live object
 * stays, and dropped objects with finalizers are finalized. Collections are asked for until
 * the outcome is reached (bounded), so the output does not depend on timing.
 */
public class WeakRound {
  static volatile int finalized;

  static final class Finalizable {
    @Override
    protected void finalize() {
      synchronized (WeakRound.class) {
        finalized++;
      }
    }
  }

  public static void main(String[] args) throws InterruptedException {
    ReferenceQueue<Object> queue = new ReferenceQueue<Object>();
    List<Object> live = new ArrayList<Object>();
    List<WeakReference<Object>> toLive = new ArrayList<WeakReference<Object>>();
    List<WeakReference<Object>> toDead = new ArrayList<WeakReference<Object>>();
    for (int i = 0; i < 100; i++) {
      Object keep = new int[] {i};
      live.add(keep);
      toLive.add(new WeakReference<Object>(keep, queue));
      toDead.add(new WeakReference<Object>(new int[] {i}, queue));
    }
    SoftReference<Object> soft = new SoftReference<Object>(live);
    for (int i = 0; i < 50; i++) {
      new Finalizable();
    }
    int enqueued = 0;
    for (int attempt = 0; attempt < 200 && (enqueued < 100 || finalized < 50); attempt++) {
      System.gc();
      Thread.sleep(10);
      while (queue.poll() != null) {
        enqueued++;
      }
    }
    int cleared = 0;
    for (WeakReference<Object> ref : toDead) {
      if (ref.get() == null) {
        cleared++;
      }
    }
    int kept = 0;
    for (int i = 0; i < toLive.size(); i++) {
      if (toLive.get(i).get() == live.get(i)) {
        kept++;
      }
    }
    System.out.println("dropped cleared " + cleared + ", enqueued " + enqueued + ", live kept "
        + kept + ", soft kept " + (soft.get() == live) + ", finalized " + finalized);
    WeakReference<Object> manual = new WeakReference<Object>(live);
    manual.clear();
    System.out.println("cleared by hand " + (manual.get() == null) + ", not enqueued "
        + !manual.isEnqueued() + ", queue empty " + (queue.poll() == null));
  }
}
