import java.lang.ref.WeakReference;
import java.util.ArrayList;

/**
 * Big arrays fill the heap and are dropped; afterwards arrays of a different size, a few of
 * them live at a time, must fit in the memory the big ones left. The first argument picks how
 * the heap is filled: "list" (long[70000] until OutOfMemoryError), "one" (a single array of
 * 58 MB, which a heap split into generations may refuse) or "rounds" (three rounds of long[100000] until OutOfMemoryError, each dropped before
 * the next). A weak reference to the first big array confirms that the collection freed it.
 */
public class BigFree {
  static ArrayList<Object> kept = new ArrayList<>();
  static WeakReference<Object> first;

  static void fillUntilFull(int length) {
    try {
      while (true) {
        long[] a = new long[length];
        if (first == null) first = new WeakReference<>(a);
        kept.add(a);
      }
    } catch (OutOfMemoryError e) {
      // The heap is full of big arrays.
    }
  }

  static void fillOne() {
    try {
      long[] a = new long[58 * 1024 * 1024 / 8];
      first = new WeakReference<>(a);
      kept.add(a);
    } catch (OutOfMemoryError e) {
      // A heap whose old space is smaller (java's generations) refuses it.
    }
  }

  public static void main(String[] args) {
    String mode = args.length > 0 ? args[0] : "list";
    if (mode.equals("one")) {
      fillOne();
    } else if (mode.equals("rounds")) {
      for (int round = 0; round < 3; round++) {
        fillUntilFull(100000);
        kept = new ArrayList<>();
      }
    } else {
      fillUntilFull(70000);
    }
    kept = null;
    System.gc();
    System.out.println(first == null || first.get() == null ? "freed" : "kept");
    Object[] live = new Object[8];
    try {
      for (int i = 0; i < 2000; i++) live[i & 7] = new byte[200 * 1024];
      System.out.println("ok");
    } catch (OutOfMemoryError e) {
      live = null;
      System.out.println("OOM");
    }
  }
}
