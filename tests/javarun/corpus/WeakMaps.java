import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.TreeMap;
import java.util.WeakHashMap;

/**
 * WeakHashMap: a seeded script of map operations checked against a HashMap (contents printed
 * sorted: the order of the buckets is the map's own), its views, constructor errors, and the
 * collector's clearing: entries whose keys are dropped leave the map after collections (asked
 * for until the outcome is reached, bounded), those with live keys and the null key stay.
 */
public class WeakMaps {
  static String sorted(Map<?, ?> m) {
    return new TreeMap<Object, Object>(m).toString();
  }

  static void script(long seed, int ops) {
    Random r = new Random(seed);
    WeakHashMap<Integer, String> w = new WeakHashMap<>(r.nextInt(4));
    HashMap<Integer, String> model = new HashMap<>();
    // Integers below 128 are cached: held strongly, never cleared.
    for (int step = 0; step < ops; step++) {
      int k = r.nextInt(100);
      int op = r.nextInt(8);
      Object result;
      switch (op) {
        case 0:
        case 1:
          result = w.put(k, "v" + step) + "/" + model.put(k, "v" + step);
          break;
        case 2:
          result = w.remove(k) + "/" + model.remove(k);
          break;
        case 3:
          result = w.get(k) + " " + w.containsKey(k) + " " + w.containsValue("v" + k);
          break;
        case 4: {
          int mod = 2 + r.nextInt(4);
          for (Iterator<Map.Entry<Integer, String>> it = w.entrySet().iterator(); it.hasNext(); ) {
            Map.Entry<Integer, String> e = it.next();
            if (e.getKey() % mod == 0) {
              it.remove();
              model.remove(e.getKey());
            } else if (e.getKey() % mod == 1) {
              e.setValue(e.getValue() + "'");
              model.put(e.getKey(), e.getValue());
            }
          }
          result = "walked";
          break;
        }
        case 5:
          result = w.keySet().remove(k) + " " + model.keySet().remove(k);
          break;
        case 6:
          if (r.nextInt(10) == 0) {
            w.clear();
            model.clear();
            result = "cleared";
          } else {
            result = w.size() + " " + w.isEmpty();
          }
          break;
        default:
          result = w.values().contains("v" + k) + " " + w.entrySet().contains(
              new java.util.AbstractMap.SimpleEntry<Integer, String>(k, model.get(k)));
      }
      System.out.println(step + " op" + op + " " + k + " -> " + result + " | " + sorted(w)
          + (w.equals(model) && model.equals(w) && w.hashCode() == model.hashCode() ? ""
          : " DIFFERS " + sorted(model)));
    }
  }

  /** Maps 200 keys, a quarter of them kept in the list returned, and the null key. */
  static List<Object> fill(WeakHashMap<Object, Integer> m) {
    List<Object> live = new ArrayList<>();
    for (int i = 0; i < 200; i++) {
      Object key = new int[] {i};
      m.put(key, i);
      if (i % 4 == 0) {
        live.add(key);
      }
    }
    m.put(null, -1);
    return live;
  }

  public static void main(String[] args) throws InterruptedException {
    int ops = args.length > 0 ? Integer.parseInt(args[0]) : 1500;
    for (Object[] bad : new Object[][] {{-1, 0.75f}, {4, 0f}, {4, Float.NaN}, {4, -1f}}) {
      try {
        new WeakHashMap<Object, Object>((Integer) bad[0], (Float) bad[1]);
        System.out.println("made");
      } catch (IllegalArgumentException e) {
        System.out.println(e.getMessage());
      }
    }
    WeakHashMap<String, Integer> n = new WeakHashMap<>();
    n.put(null, 1);
    n.put("a", 2);
    n.put(null, 3);
    System.out.println(sorted(Collections.singletonMap("x", n.get(null))) + " " + n.containsKey(null)
        + " " + n.size() + " " + n.remove(null) + " " + n.containsKey(null) + " "
        + new WeakHashMap<String, Integer>(n).equals(n));
    script(12, ops);
    script(99, ops / 2);

    WeakHashMap<Object, Integer> m = new WeakHashMap<>();
    List<Object> live = fill(m);
    int attempts = 0;
    while (m.size() > 51 && attempts < 200) {
      System.gc();
      Thread.sleep(5);
      attempts++;
    }
    int sum = 0;
    for (Map.Entry<Object, Integer> e : m.entrySet()) {
      sum += e.getValue();
    }
    boolean kept = true;
    for (Object key : live) {
      kept &= m.containsKey(key);
    }
    System.out.println("after collections: " + m.size() + " " + sum + " " + kept + " "
        + m.get(null) + " " + m.keySet().size() + " " + m.values().size());
  }
}
