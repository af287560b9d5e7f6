import java.util.ArrayList;
import java.util.Enumeration;
import java.util.HashMap;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.Set;
import java.util.TreeMap;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ConcurrentMap;

/**
 * ConcurrentHashMap: iteration order through growth (the table's load threshold, a long bin
 * growing a small table, presizing by the constructors and putAll), the views, the conditional
 * and compute families, the bulk operations, errors and "Recursive update"; then seeded scripts
 * printing the map after each step; then word counts by merge and by compute from several
 * threads, whose totals are fixed. Arguments: seeds, steps per seed, threads (default 3, 400, 8).
 */
public class ConcurrentMaps {
  static void show(String what, Object o) {
    System.out.println(what + ": " + o);
  }

  static void attempt(String what, Runnable r) {
    try {
      r.run();
      System.out.println(what + ": ok");
    } catch (RuntimeException e) {
      // java 17's NullPointerException texts name the failing expression; Java 8's have none.
      String text = e instanceof NullPointerException ? "" : ": " + e.getMessage();
      System.out.println(what + ": " + e.getClass().getName() + text);
    }
  }

  static void orders() {
    ConcurrentHashMap<Integer, Integer> m = new ConcurrentHashMap<>();
    m.put(16, 0);
    for (int i = 1; i <= 10; i++) {
      m.put(i, i);
    }
    show("eleven", m);
    m.put(11, 0);
    show("twelve", m);
    for (int c : new int[] {0, 1, 2, 3, 7, 10, 11, 12, 16, 23, 24, 25, 40, 100}) {
      ConcurrentHashMap<Integer, Integer> n = new ConcurrentHashMap<>(c);
      for (int k = 1; k <= 1024; k *= 2) {
        n.put(k, k);
      }
      show("capacity " + c, n.keySet());
    }
    ConcurrentHashMap<Integer, Integer> r = new ConcurrentHashMap<>();
    for (int k : new int[] {0, 16, 32, 48, 64, 80, 96, 112, 1, 2, 3, 4}) {
      r.put(k, k);
    }
    show("split bin", r.keySet());
    ConcurrentHashMap<Integer, Integer> t = new ConcurrentHashMap<>();
    for (int k = 0; k < 9; k++) {
      t.merge(k * 64, 1, Integer::sum);
    }
    show("long bin", t.keySet());
    Map<Integer, Integer> src = new HashMap<>();
    for (int k = 0; k < 30; k++) {
      src.put(k * 7, k);
    }
    show("from map", new ConcurrentHashMap<>(src).keySet());
    ConcurrentHashMap<Integer, Integer> pa = new ConcurrentHashMap<>();
    pa.put(100, 1);
    pa.putAll(src);
    show("put all", pa.keySet());
    show("load factors", new ConcurrentHashMap<>(10, 0.5f) + " " + new ConcurrentHashMap<>(3, 0.75f, 40));
    ConcurrentHashMap<String, Integer> s = new ConcurrentHashMap<>();
    String[] words = "the quick brown fox jumps over the lazy dog and then some more words arrive here".split(" ");
    for (String w : words) {
      s.merge(w, 1, Integer::sum);
    }
    show("strings", s);
    for (int i = 0; i < 40; i++) {
      s.computeIfAbsent("k" + i, String::length);
    }
    show("strings grown", s);
  }

  static void api() {
    ConcurrentHashMap<String, Integer> m = new ConcurrentHashMap<>();
    show("empty", m + " " + m.size() + " " + m.isEmpty() + " " + m.mappingCount());
    show("put", m.put("a", 1) + " " + m.put("a", 2) + " " + m.putIfAbsent("a", 3) + " " + m.putIfAbsent("b", 4));
    show("replace", m.replace("a", 9) + " " + m.replace("z", 1) + " " + m.replace("a", 9, 10) + " " + m.replace("a", 9, 11));
    show("remove", m.remove("a", 1) + " " + m.remove("a", 10) + " " + m.remove("b") + " " + m.remove("b"));
    m.put("x", 1);
    show("compute", m.compute("x", (k, v) -> v == null ? 0 : v + 10) + " " + m.compute("y", (k, v) -> v == null ? 5 : v) + " " + m.compute("y", (k, v) -> null));
    show("computeIfPresent", m.computeIfPresent("x", (k, v) -> v * 2) + " " + m.computeIfPresent("q", (k, v) -> 1) + " " + m.computeIfPresent("x", (k, v) -> null));
    show("computeIfAbsent", m.computeIfAbsent("p", k -> 7) + " " + m.computeIfAbsent("p", k -> 8) + " " + m.computeIfAbsent("n", k -> null));
    show("merge", m.merge("p", 1, Integer::sum) + " " + m.merge("m", 1, Integer::sum) + " " + m.merge("m", 1, (a, b) -> null));
    show("after", m + " " + m.getOrDefault("zz", -1) + " " + m.containsKey("p") + " " + m.containsValue(8) + " " + m.contains(8));
    for (int i = 0; i < 6; i++) {
      m.put("e" + i, i);
    }
    show("keys", m.keySet());
    show("values", m.values());
    show("entries", m.entrySet());
    Enumeration<String> ke = m.keys();
    StringBuilder sb = new StringBuilder();
    while (ke.hasMoreElements()) {
      sb.append(ke.nextElement()).append(';');
    }
    Enumeration<Integer> ve = m.elements();
    while (ve.hasMoreElements()) {
      sb.append(ve.nextElement()).append(';');
    }
    show("enumerations", sb);
    for (Map.Entry<String, Integer> e : m.entrySet()) {
      if (e.getValue() % 2 == 0) {
        e.setValue(e.getValue() + 100);
      }
    }
    show("set value", m);
    Iterator<String> it = m.keySet().iterator();
    while (it.hasNext()) {
      String k = it.next();
      if (k.equals("e1") || k.equals("e3")) {
        it.remove();
      }
    }
    show("iterator remove", m);
    m.values().remove(108);
    show("values remove", m + " " + m.hashCode() + " " + m.entrySet().hashCode() + " " + m.keySet().hashCode());
    Map<String, Integer> copy = new HashMap<>(m);
    show("equals", m.equals(copy) + " " + copy.equals(m) + " " + m.keySet().equals(copy.keySet()) + " " + m.entrySet().equals(copy.entrySet()));
    copy.put("new", 1);
    show("equals changed", m.equals(copy) + " " + m.entrySet().contains(copy.entrySet().iterator().next()));
    m.replaceAll((k, v) -> v + k.length());
    show("replaceAll", m);
    ConcurrentHashMap.KeySetView<String, Integer> kv = m.keySet(-1);
    show("keySet(V)", kv.add("added") + " " + kv.add("added") + " " + kv.getMappedValue() + " " + m + " " + (kv.getMap() == m));
    attempt("plain keySet add", () -> m.keySet().add("x"));
    attempt("values add", () -> m.values().add(1));
    Set<String> ks = ConcurrentHashMap.newKeySet();
    ks.add("b");
    ks.add("a");
    ks.add("b");
    show("newKeySet", ks + " " + ks.size() + " " + ks.contains("a") + " " + ConcurrentHashMap.<String>newKeySet(40).add("z"));
    show("toArray", java.util.Arrays.toString(m.keySet().toArray()) + " " + java.util.Arrays.toString(m.values().toArray(new Integer[0])));
    List<String> keep = new ArrayList<>();
    keep.add("p");
    keep.add("e2");
    keep.add("added");
    show("retainAll", m.keySet().retainAll(keep) + " " + m + " " + m.keySet().containsAll(keep));
    show("removeAll", m.keySet().removeAll(keep) + " " + m);
    m.clear();
    show("clear", m + " " + m.size());
    ConcurrentHashMap<Object, Object> self = new ConcurrentHashMap<>();
    self.put("me", self);
    show("self", self + " " + self.values());
    // Errors.
    attempt("null key", () -> m.put(null, 1));
    attempt("null value", () -> m.put("a", null));
    attempt("get null", () -> m.get(null));
    attempt("containsValue null", () -> m.containsValue(null));
    attempt("merge null value", () -> m.merge("a", null, Integer::sum));
    attempt("negative capacity", () -> new ConcurrentHashMap<String, String>(-1));
    attempt("zero load factor", () -> new ConcurrentHashMap<String, String>(4, 0f));
    attempt("zero concurrency", () -> new ConcurrentHashMap<String, String>(4, 0.75f, 0));
    attempt("remove null value", () -> show("remove(k, null)", m.remove("a", null)));
    attempt("iterator remove twice", () -> {
      ConcurrentHashMap<String, Integer> q = new ConcurrentHashMap<>();
      q.put("a", 1);
      Iterator<String> i = q.keySet().iterator();
      i.next();
      i.remove();
      i.remove();
    });
    attempt("next past end", () -> new ConcurrentHashMap<String, Integer>().keySet().iterator().next());
    // A function that updates its own key.
    ConcurrentHashMap<String, Integer> rec = new ConcurrentHashMap<>();
    attempt("recursive computeIfAbsent", () -> rec.computeIfAbsent("a", k -> rec.computeIfAbsent("a", j -> 1)));
    attempt("recursive compute", () -> rec.compute("b", (k, v) -> rec.put("b", 2)));
    show("after recursion", rec);
    rec.put("c", 3);
    attempt("function on another key", () -> rec.computeIfAbsent("d", k -> rec.get("c") + 1));
    show("other key", rec);
    // Additions from inside a function that would move the table while its bin is held.
    ConcurrentHashMap<Integer, Integer> grow = new ConcurrentHashMap<>();
    attempt("function growing the table", () -> grow.computeIfAbsent(15, k -> {
      for (int i = 0; i < 14; i++) {
        grow.put(i, i);
      }
      return 7;
    }));
    grow.put(100, 1);
    show("after growing function", grow + " " + grow.size());
    ConcurrentHashMap<Integer, Integer> small = new ConcurrentHashMap<>();
    attempt("function adding a little", () -> small.compute(15, (k, v) -> {
      for (int i = 0; i < 5; i++) {
        small.put(i, i);
      }
      return 7;
    }));
    show("after small function", small + " " + small.size());
  }

  /** The bulk operations' threshold that keeps them in the calling thread on java. */
  static final long SEQ = Long.MAX_VALUE;

  static void bulk() {
    ConcurrentHashMap<String, Integer> m = new ConcurrentHashMap<>();
    for (int i = 0; i < 20; i++) {
      m.put("w" + i, i * i);
    }
    StringBuilder sb = new StringBuilder();
    m.forEach(SEQ, (k, v) -> sb.append(k).append(' '));
    m.forEach(Long.MAX_VALUE, (k, v) -> v > 300 ? k : null, k -> sb.append(k).append('!'));
    show("forEach", sb);
    show("search", m.search(SEQ, (k, v) -> v > 100 ? k + "=" + v : null) + " " + m.search(SEQ, (k, v) -> null));
    show("reduce", m.reduce(SEQ, (k, v) -> v % 2 == 0 ? v : null, Integer::sum) + " " + m.reduce(SEQ, (k, v) -> null, (a, b) -> a));
    show("reduceTo", m.reduceToLong(SEQ, (k, v) -> v, 5L, Long::sum) + " " + m.reduceToInt(SEQ, (k, v) -> k.length(), 0, Integer::max) + " " + m.reduceToDouble(SEQ, (k, v) -> v / 2.0, 0.5, Double::sum));
    StringBuilder kb = new StringBuilder();
    m.forEachKey(SEQ, k -> kb.append(k.charAt(1)));
    m.forEachKey(SEQ, k -> k.length() > 2 ? k : null, k -> kb.append('/').append(k));
    show("keys", kb + " " + m.searchKeys(SEQ, k -> k.endsWith("7") ? k : null) + " " + m.reduceKeys(SEQ, (a, b) -> a.compareTo(b) > 0 ? a : b) + " " + m.reduceKeys(SEQ, String::length, Integer::sum));
    show("keysTo", m.reduceKeysToLong(SEQ, String::length, 1L, (a, b) -> a * b % 1000003) + " " + m.reduceKeysToInt(SEQ, String::hashCode, 0, (a, b) -> a ^ b) + " " + m.reduceKeysToDouble(SEQ, k -> k.length(), 0.0, Double::sum));
    StringBuilder vb = new StringBuilder();
    m.forEachValue(SEQ, v -> vb.append(v).append(','));
    m.forEachValue(SEQ, v -> v > 200 ? "big" + v : null, v -> vb.append(v));
    show("values", vb + " " + m.searchValues(SEQ, v -> v == 49 ? "found" : null) + " " + m.reduceValues(SEQ, Integer::max) + " " + m.reduceValues(SEQ, v -> (long) v, Long::sum));
    show("valuesTo", m.reduceValuesToLong(SEQ, v -> v, 0L, Long::sum) + " " + m.reduceValuesToInt(SEQ, v -> v, 0, Integer::min) + " " + m.reduceValuesToDouble(SEQ, v -> v, 1.0, Math::max));
    StringBuilder eb = new StringBuilder();
    m.forEachEntry(SEQ, e -> eb.append(e).append(' '));
    m.forEachEntry(SEQ, e -> e.getValue() == 0 ? e.getKey() : null, k -> eb.append('#').append(k));
    show("entries", eb + " " + m.searchEntries(SEQ, e -> e.getValue() == 64 ? e.toString() : null) + " " + m.reduceEntries(SEQ, (a, b) -> a.getValue() > b.getValue() ? a : b) + " " + m.reduceEntries(SEQ, Map.Entry::getKey, (a, b) -> a + b));
    show("entriesTo", m.reduceEntriesToLong(SEQ, e -> e.getValue(), 0L, Long::sum) + " " + m.reduceEntriesToInt(SEQ, e -> e.getKey().length(), 0, Integer::sum) + " " + m.reduceEntriesToDouble(SEQ, e -> e.getValue(), 0.0, Double::sum));
    attempt("null reducer", () -> m.reduceValues(SEQ, null));
    // With a threshold of 1 java splits the work over its pool: the order of the calls and the
    // number of times a basis is folded in depend on the split, so only sums from an identity
    // basis and searches with a single answer are printed.
    show("split", m.reduceValuesToLong(1, v -> v, 0L, Long::sum) + " " + m.reduceKeys(1, String::length, Integer::sum) + " " + m.searchValues(1, v -> v == 81 ? "81" : null) + " " + m.reduceEntriesToInt(1, e -> e.getValue(), 0, Integer::sum));
  }

  static void scripts(int seeds, int steps) {
    for (int seed = 1; seed <= seeds; seed++) {
      Random rnd = new Random(seed);
      ConcurrentHashMap<Object, Integer> m = seed % 2 == 0 ? new ConcurrentHashMap<>(rnd.nextInt(40)) : new ConcurrentHashMap<>();
      int range = 8 + rnd.nextInt(200);
      for (int step = 0; step < steps; step++) {
        int n = rnd.nextInt(range);
        Object key = (seed % 3 == 0) ? (Object) ("s" + n) : (Object) (n * (1 + rnd.nextInt(3)) + 16 * rnd.nextInt(4));
        Object r;
        final int at = step;
        switch (rnd.nextInt(9)) {
          case 0: case 1: r = m.put(key, step); break;
          case 2: r = m.remove(key); break;
          case 3: r = m.merge(key, 1, Integer::sum); break;
          case 4: r = m.compute(key, (k, v) -> v == null ? Integer.valueOf(at) : (v % 3 == 0 ? null : Integer.valueOf(v + 1))); break;
          case 5: r = m.computeIfAbsent(key, k -> at); break;
          case 6: r = m.putIfAbsent(key, -step); break;
          case 7: r = m.computeIfPresent(key, (k, v) -> v % 2 == 0 ? null : v * 2); break;
          default: r = m.replace(key, step); break;
        }
        if (step % 20 == 19 || step == steps - 1) {
          System.out.println(seed + "/" + step + " " + r + " " + m.size() + " " + m);
        }
      }
    }
  }

  static void counts(int threads) throws InterruptedException {
    final ConcurrentHashMap<String, Integer> byMerge = new ConcurrentHashMap<>();
    final ConcurrentHashMap<String, Long> byCompute = new ConcurrentHashMap<>();
    final ConcurrentHashMap<Integer, Integer> churn = new ConcurrentHashMap<>();
    final int perThread = 20000;
    List<Thread> list = new ArrayList<>();
    for (int t = 0; t < threads; t++) {
      final int id = t;
      Thread th = new Thread(() -> {
        for (int i = 0; i < perThread; i++) {
          String w = "w" + ((i * 31 + id) % 500);
          byMerge.merge(w, 1, Integer::sum);
          byCompute.compute(w, (k, v) -> v == null ? 1L : v + 1);
          int k = id * perThread + i;
          churn.put(k, i);
          if (i % 2 == 0) {
            churn.remove(k);
          }
        }
      });
      list.add(th);
      th.start();
    }
    for (Thread th : list) {
      th.join();
    }
    long total = 0;
    for (int v : byMerge.values()) {
      total += v;
    }
    long total2 = byCompute.reduceValuesToLong(1, v -> v, 0L, Long::sum);
    TreeMap<String, Integer> sorted = new TreeMap<>(byMerge);
    System.out.println("merge words " + byMerge.size() + " total " + total + " first " + sorted.firstEntry() + " last " + sorted.lastEntry());
    System.out.println("compute words " + byCompute.size() + " total " + total2 + " equal " + new TreeMap<>(byCompute).toString().equals(new TreeMap<>(byMerge).toString()));
    int odd = 0;
    for (Map.Entry<Integer, Integer> e : churn.entrySet()) {
      if (e.getValue() % 2 == 1) {
        odd++;
      }
    }
    System.out.println("churn " + churn.size() + " " + churn.mappingCount() + " odd " + odd);
  }

  public static void main(String[] args) throws InterruptedException {
    int seeds = args.length > 0 ? Integer.parseInt(args[0]) : 3;
    int steps = args.length > 1 ? Integer.parseInt(args[1]) : 400;
    int threads = args.length > 2 ? Integer.parseInt(args[2]) : 8;
    orders();
    api();
    bulk();
    scripts(seeds, steps);
    counts(threads);
    ConcurrentMap<String, String> cm = new ConcurrentHashMap<>();
    cm.put("k", "v");
    show("as ConcurrentMap", cm.getOrDefault("k", "d") + cm.getOrDefault("z", "d"));
  }
}
