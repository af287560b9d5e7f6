import java.util.ArrayList;
import java.util.Collections;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.NavigableMap;
import java.util.NavigableSet;
import java.util.Random;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.concurrent.ConcurrentNavigableMap;
import java.util.concurrent.ConcurrentSkipListMap;
import java.util.concurrent.ConcurrentSkipListSet;

/**
 * ConcurrentSkipListMap and ConcurrentSkipListSet: java's range errors and refusals, every
 * navigable view (ranges of ranges, descending ones, key sets) checked against TreeMap by a
 * seeded script, then threads inserting and removing keys that end in a known sorted content.
 * Arguments: seeds, steps per seed, threads (default 3, 300, 8).
 */
public class SkipLists {
  static void attempt(String what, Runnable r) {
    try {
      r.run();
      System.out.println(what + ": ok");
    } catch (ClassCastException e) {
      System.out.println(what + ": " + e.getClass().getName()); // java 17's text names modules
    } catch (RuntimeException e) {
      System.out.println(what + ": " + e);
    }
  }

  static void api() {
    ConcurrentSkipListMap<Integer, String> m = new ConcurrentSkipListMap<>();
    for (int i = 0; i < 10; i++) {
      m.put(i * 2, "v" + i);
    }
    attempt("subMap inverted", () -> m.subMap(5, 2));
    ConcurrentNavigableMap<Integer, String> s = m.subMap(4, true, 12, false);
    attempt("put above range", () -> s.put(20, "x"));
    attempt("put below range", () -> s.put(1, "x"));
    attempt("range of range", () -> s.subMap(2, 6));
    attempt("head of range", () -> s.headMap(14));
    attempt("tail of range", () -> s.tailMap(1));
    attempt("descending range inverted", () -> s.descendingMap().subMap(4, 10));
    attempt("firstKey empty", () -> new ConcurrentSkipListMap<Integer, Integer>().firstKey());
    attempt("lastKey empty range", () -> m.subMap(100, 200).lastKey());
    attempt("put null key", () -> m.put(null, "x"));
    attempt("put null value", () -> m.put(1, null));
    attempt("get null", () -> m.get(null));
    attempt("ceilingKey null", () -> m.ceilingKey(null));
    attempt("subMap null", () -> m.subMap(null, 3));
    attempt("entry setValue", () -> m.firstEntry().setValue("q"));
    attempt("iterator entry setValue", () -> m.entrySet().iterator().next().setValue("q"));
    attempt("keys not comparable", () -> {
      ConcurrentSkipListMap<Object, Object> x = new ConcurrentSkipListMap<>();
      x.put(new Object(), 1);
      x.put(new Object(), 2);
    });
    attempt("keys of two classes", () -> {
      ConcurrentSkipListMap<Object, Object> x = new ConcurrentSkipListMap<>();
      x.put("a", 1);
      x.put(1, 2);
    });
    attempt("set subSet inverted", () -> new ConcurrentSkipListSet<Integer>().subSet(5, 2));
    attempt("set first empty", () -> new ConcurrentSkipListSet<Integer>().first());
    attempt("set add null", () -> new ConcurrentSkipListSet<Integer>().add(null));
    attempt("keySet add", () -> m.keySet().add(3));
    attempt("values add", () -> m.values().add("x"));
    attempt("iterator remove first", () -> m.keySet().iterator().remove());
    System.out.println(s + " " + s.descendingMap() + " " + s.keySet() + " " + s.descendingKeySet() + " " + m.headMap(6) + m.tailMap(14, false) + " " + s.size() + " " + s.firstKey() + s.lastKey());
    System.out.println(m.firstEntry() + " " + m.lastEntry() + " " + m.floorEntry(5) + " " + m.ceilingKey(5) + " " + m.lowerKey(0) + " " + m.higherEntry(18) + " " + m.pollFirstEntry() + " " + m.pollLastEntry() + " " + m);
    System.out.println(m.putIfAbsent(4, "n") + " " + m.putIfAbsent(5, "five") + " " + m.replace(5, "5") + " " + m.replace(7, "x") + " " + m.replace(5, "5", "FIVE") + " " + m.remove(5, "x") + " " + m.remove(5, "FIVE") + " " + m);
    System.out.println(m.merge(2, "+", String::concat) + " " + m.compute(3, (k, v) -> v == null ? "c" : v + "c") + " " + m.computeIfPresent(3, (k, v) -> null) + " " + m.computeIfAbsent(9, k -> "nine") + " " + m + " " + m.containsValue("nine") + " " + m.getOrDefault(99, "d"));
    m.replaceAll((k, v) -> v.toUpperCase());
    ConcurrentSkipListMap<Integer, String> copy = m.clone();
    copy.put(-1, "neg");
    System.out.println(m + " " + copy + " " + m.equals(new TreeMap<>(m)) + " " + m.equals(copy) + " " + m.hashCode() + " " + m.keySet().equals(new TreeSet<>(m.keySet())));
    ConcurrentSkipListMap<String, Integer> r = new ConcurrentSkipListMap<>(Collections.<String>reverseOrder());
    for (String w : "pear apple fig kiwi banana".split(" ")) {
      r.put(w, w.length());
    }
    System.out.println(r + " " + r.headMap("fig") + " " + r.descendingMap().headMap("fig", true) + " " + r.comparator().compare("a", "b") + " " + r.descendingMap().comparator().compare("a", "b"));
    ConcurrentSkipListSet<Integer> set = new ConcurrentSkipListSet<>(java.util.Arrays.asList(5, 1, 9, 3, 7));
    NavigableSet<Integer> ds = set.descendingSet();
    System.out.println(set + " " + ds + " " + set.headSet(5) + " " + ds.headSet(5) + " " + set.subSet(2, true, 8, true).descendingSet() + " " + set.lower(5) + set.floor(5) + set.ceiling(6) + set.higher(9) + " " + set.pollFirst() + set.pollLast() + " " + set + " " + set.clone() + " " + set.equals(new TreeSet<>(set)));
    Iterator<Integer> di = set.descendingIterator();
    di.next();
    di.remove();
    System.out.println(set + " " + set.removeAll(java.util.Arrays.asList(3, 4)) + " " + set + " " + set.add(4) + set.add(4) + set.remove(4) + set.contains(5) + " " + new ConcurrentSkipListSet<>(new TreeSet<>(Collections.singleton(8))));
  }

  static String describe(NavigableMap<Integer, Integer> v) {
    StringBuilder sb = new StringBuilder();
    sb.append(v).append(' ').append(v.size()).append(' ');
    if (!v.isEmpty()) {
      sb.append(v.firstKey()).append(v.lastKey()).append(' ');
    }
    for (int k = -2; k <= 42; k += 5) {
      sb.append(v.lowerKey(k)).append(',').append(v.floorKey(k)).append(',').append(v.ceilingKey(k)).append(',').append(v.higherKey(k)).append(';');
    }
    sb.append(v.keySet()).append(v.descendingKeySet()).append(v.values());
    return sb.toString();
  }

  static void script(int seeds, int steps) {
    for (int seed = 1; seed <= seeds; seed++) {
      Random rnd = new Random(seed);
      ConcurrentSkipListMap<Integer, Integer> c = new ConcurrentSkipListMap<>();
      TreeMap<Integer, Integer> t = new TreeMap<>();
      for (int step = 0; step < steps; step++) {
        int k = rnd.nextInt(41);
        String a, b;
        switch (rnd.nextInt(5)) {
          case 0: case 1: a = "" + c.put(k, step); b = "" + t.put(k, step); break;
          case 2: a = "" + c.remove(k); b = "" + t.remove(k); break;
          case 3: a = "" + c.pollFirstEntry(); b = "" + t.pollFirstEntry(); break;
          default: a = "" + c.pollLastEntry(); b = "" + t.pollLastEntry(); break;
        }
        if (step % 10 == 9) {
          int lo = rnd.nextInt(41);
          int hi = lo + rnd.nextInt(41 - lo);
          boolean li = rnd.nextBoolean();
          boolean hiIn = rnd.nextBoolean();
          List<NavigableMap<Integer, Integer>> cs = new ArrayList<>();
          List<NavigableMap<Integer, Integer>> ts = new ArrayList<>();
          cs.add(c.subMap(lo, li, hi, hiIn));
          ts.add(t.subMap(lo, li, hi, hiIn));
          cs.add(c.headMap(hi, hiIn).descendingMap());
          ts.add(t.headMap(hi, hiIn).descendingMap());
          cs.add(c.tailMap(lo, true).descendingMap().headMap(hi, true));
          ts.add(t.tailMap(lo, true).descendingMap().headMap(hi, true));
          cs.add(c.descendingMap().subMap(hi, hiIn, lo, li));
          ts.add(t.descendingMap().subMap(hi, hiIn, lo, li));
          for (int i = 0; i < cs.size(); i++) {
            a += "|" + describe(cs.get(i));
            b += "|" + describe(ts.get(i));
          }
          NavigableMap<Integer, Integer> cv = cs.get(step % 4);
          NavigableMap<Integer, Integer> tv = ts.get(step % 4);
          a += " poll " + cv.pollFirstEntry() + cv.pollLastEntry();
          b += " poll " + tv.pollFirstEntry() + tv.pollLastEntry();
        }
        if (!a.equals(b) || !c.equals(t) || !c.toString().equals(t.toString())) {
          System.out.println("seed " + seed + " step " + step + " differs:\n" + a + "\n" + b + "\n" + c + "\n" + t);
          return;
        }
      }
      System.out.println("seed " + seed + " " + c);
    }
  }

  static void threads(int count) throws InterruptedException {
    final ConcurrentSkipListMap<Integer, Integer> map = new ConcurrentSkipListMap<>();
    final ConcurrentSkipListSet<Integer> set = new ConcurrentSkipListSet<>();
    final int per = 5000;
    List<Thread> ts = new ArrayList<>();
    for (int t = 0; t < count; t++) {
      final int id = t;
      Thread th = new Thread(() -> {
        for (int i = 0; i < per; i++) {
          int k = i * count + id;
          map.put(k, id);
          set.add(k);
          if (k % 3 == 0) {
            map.remove(k);
            set.remove(k);
          }
          if (i % 500 == 0) {
            map.lowerKey(k);
          }
        }
      });
      ts.add(th);
      th.start();
    }
    for (Thread th : ts) {
      th.join();
    }
    boolean expected = true;
    int next = 0;
    for (Map.Entry<Integer, Integer> e : map.entrySet()) {
      while (next % 3 == 0) {
        next++;
      }
      if (e.getKey() != next || e.getValue() != next % count) {
        expected = false;
      }
      next++;
    }
    System.out.println("threads " + map.size() + " " + set.size() + " sorted content as expected " + expected + " " + set.equals(map.keySet()) + " first " + map.firstKey() + " last " + map.lastKey() + " " + set.first() + " " + set.last());
  }

  public static void main(String[] args) throws InterruptedException {
    int seeds = args.length > 0 ? Integer.parseInt(args[0]) : 3;
    int steps = args.length > 1 ? Integer.parseInt(args[1]) : 300;
    int threads = args.length > 2 ? Integer.parseInt(args[2]) : 8;
    api();
    script(seeds, steps);
    threads(threads);
  }
}
