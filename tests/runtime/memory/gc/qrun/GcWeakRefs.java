import java.lang.ref.SoftReference;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

/**
 * Weak references to dropped and to live objects and a soft reference to a live list, over
 * collections asked for by System.gc(): the dropped referents are cleared (the count allows a
 * few to stay, since a stale word on a stack may keep an object), the live ones and the soft
 * one stay. A reference that its own code clears is cleared.
 */
public class GcWeakRefs {
  static List<WeakReference<Object>> dropped(int n) {
    List<WeakReference<Object>> refs = new ArrayList<WeakReference<Object>>();
    for (int i = 0; i < n; i++) {
      refs.add(new WeakReference<Object>(new int[] {i}));
    }
    return refs;
  }

  static int cleared(List<WeakReference<Object>> refs) {
    int n = 0;
    for (WeakReference<Object> ref : refs) {
      if (ref.get() == null) {
        n++;
      }
    }
    return n;
  }

  public static void main(String[] args) {
    List<Object> live = new ArrayList<Object>();
    List<WeakReference<Object>> toLive = new ArrayList<WeakReference<Object>>();
    for (int i = 0; i < 100; i++) {
      Object keep = new int[] {i};
      live.add(keep);
      toLive.add(new WeakReference<Object>(keep));
    }
    List<WeakReference<Object>> toDead = dropped(100);
    SoftReference<Object> soft = new SoftReference<Object>(live);
    int attempts = 0;
    while (attempts < 50 && cleared(toDead) < 90) {
      System.gc();
      attempts++;
    }
    for (int i = 0; i < 20; i++) {
      System.gc();
    }
    int kept = 0;
    for (int i = 0; i < toLive.size(); i++) {
      if (toLive.get(i).get() == live.get(i)) {
        kept++;
      }
    }
    System.out.println("dropped cleared (at least 90) " + (cleared(toDead) >= 90) + ", live kept "
        + kept + ", soft kept " + (soft.get() == live));
    WeakReference<Object> manual = new WeakReference<Object>(live);
    manual.clear();
    System.out.println("cleared by hand " + (manual.get() == null));
  }
}
