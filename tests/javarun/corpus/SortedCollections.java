import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Comparator;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.NavigableMap;
import java.util.NavigableSet;
import java.util.Random;
import java.util.SortedMap;
import java.util.SortedSet;
import java.util.TreeMap;
import java.util.TreeSet;

/**
 * TreeMap and TreeSet with every view: a table of range errors and edge cases, then seeded
 * scripts of operations over a map, its range views (nested, descending, key sets, entry sets)
 * and a set with a comparator, printing each result or exception and the state at each step.
 * Arguments: number of seeds and operations per seed (default 3 and 1500).
 */
public class SortedCollections {
  interface Case {
    Object run() throws Exception;
  }

  static void show(String name, Case c) {
    String text;
    try {
      Object r = c.run();
      text = String.valueOf(r);
    } catch (Exception e) {
      // The text of a ClassCastException names modules on java 17: its class alone is shown.
      boolean plain = e.getMessage() == null || e instanceof ClassCastException;
      text = e.getClass().getName() + (plain ? "" : ": " + e.getMessage());
    }
    System.out.println(name + " -> " + text);
  }

  static TreeMap<Integer, String> evens(int n) {
    TreeMap<Integer, String> m = new TreeMap<>();
    for (int i = 0; i < n; i++) {
      m.put(i * 2, "v" + i);
    }
    return m;
  }

  static final Comparator<Object> NULLS_FIRST =
      new Comparator<Object>() {
        @Override
        @SuppressWarnings("unchecked")
        public int compare(Object a, Object b) {
          if (a == null) {
            return b == null ? 0 : -1;
          }
          return b == null ? 1 : ((Comparable<Object>) a).compareTo(b);
        }
      };

  static void table() {
    final TreeMap<Integer, String> m = evens(10);
    show("toString", new Case() {
          @Override
          public Object run() throws Exception {
            return m;
          }
        });
    show("subMap 5 3", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(5, 3);
          }
        });
    show("subMap 4 4", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(4, 4);
          }
        });
    show("subMap 4 true 4 false", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(4, true, 4, false);
          }
        });
    show("subMap put 9", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).put(9, "x");
          }
        });
    show("subMap put 8", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).put(8, "x");
          }
        });
    show("subMap put 2", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).put(2, "two");
          }
        });
    show("sub sub 1 5", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).subMap(1, 5);
          }
        });
    show("sub sub 3 9", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).subMap(3, 9);
          }
        });
    show("sub sub 7 3", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).subMap(7, 3);
          }
        });
    show("sub sub 9 1", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).subMap(9, 1);
          }
        });
    show("sub head 9", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).headMap(9);
          }
        });
    show("sub head 8", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).headMap(8);
          }
        });
    show("sub tail 1", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, 8).tailMap(1);
          }
        });
    show("sub head 8 incl", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, true, 8, false).headMap(8, true);
          }
        });
    show("sub tail 8 excl", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, true, 8, false).tailMap(8, false);
          }
        });
    show("sub tail 2 excl", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, false, 8, false).tailMap(2, false);
          }
        });
    show("sub tail 2 incl", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(2, false, 8, false).tailMap(2, true);
          }
        });
    show("head put 5", new Case() {
          @Override
          public Object run() throws Exception {
            return m.headMap(5).put(5, "x");
          }
        });
    show("head incl put 4", new Case() {
          @Override
          public Object run() throws Exception {
            return m.headMap(4, true).put(4, "four");
          }
        });
    show("tail put 3", new Case() {
          @Override
          public Object run() throws Exception {
            return m.tailMap(4).put(3, "x");
          }
        });
    show("desc subMap 3 5", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().subMap(3, 5);
          }
        });
    show("desc subMap 9 3", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().subMap(9, 3);
          }
        });
    show("desc head 10 put 12", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().headMap(10).put(12, "x");
          }
        });
    show("desc head 10 put 9", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().headMap(10).put(9, "x");
          }
        });
    show("desc tail 10", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().tailMap(10);
          }
        });
    show("desc tail 10 excl", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().tailMap(10, false);
          }
        });
    show("desc sub sub", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().subMap(16, true, 4, false).subMap(14, false, 4, true);
          }
        });
    show("desc sub sub out", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().subMap(16, 4).subMap(18, 6);
          }
        });
    show("desc sub head out", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().subMap(16, 4).headMap(2);
          }
        });
    show("desc desc", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().subMap(16, true, 4, false).descendingMap();
          }
        });
    show("desc keys", new Case() {
          @Override
          public Object run() throws Exception {
            return m.headMap(6, true).descendingKeySet();
          }
        });
    show("desc entries", new Case() {
          @Override
          public Object run() throws Exception {
            return m.descendingMap().headMap(9).entrySet();
          }
        });
    show("put null", new Case() {
          @Override
          public Object run() throws Exception {
            return m.put(null, "x");
          }
        });
    show("get null", new Case() {
          @Override
          public Object run() throws Exception {
            return m.get(null);
          }
        });
    show("containsKey null", new Case() {
          @Override
          public Object run() throws Exception {
            return m.containsKey(null);
          }
        });
    show("remove null", new Case() {
          @Override
          public Object run() throws Exception {
            return m.remove(null);
          }
        });
    show("lowerKey null", new Case() {
          @Override
          public Object run() throws Exception {
            return m.lowerKey(null);
          }
        });
    show("empty put null", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeMap<Integer, String>().put(null, "x");
          }
        });
    show("empty get null", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeMap<Integer, String>().get(null);
          }
        });
    show("empty lowerKey null", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeMap<Integer, String>().lowerKey(null);
          }
        });
    show("put Object", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeMap<Object, String>().put(new Object(), "x") == null;
          }
        });
    show("put mixed", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeMap<Object, String>(Collections.singletonMap("a", "b"));
          }
        });
    show("subMap null", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(null, 3);
          }
        });
    show("tailMap null", new Case() {
          @Override
          public Object run() throws Exception {
            return m.tailMap(null);
          }
        });
    show("headMap null", new Case() {
          @Override
          public Object run() throws Exception {
            return m.headMap(null, true);
          }
        });
    show("firstKey empty", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeMap<Integer, String>().firstKey();
          }
        });
    show("lastKey empty", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeMap<Integer, String>().lastKey();
          }
        });
    show("firstEntry empty", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeMap<Integer, String>().firstEntry();
          }
        });
    show("pollFirst empty", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeMap<Integer, String>().pollFirstEntry();
          }
        });
    show("sub firstKey empty", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(3, 4).firstKey();
          }
        });
    show("sub lastKey empty", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(3, 4).lastKey();
          }
        });
    show("sub empty", new Case() {
          @Override
          public Object run() throws Exception {
            return m.subMap(3, 4).isEmpty() + " " + m.subMap(3, 4).size();
          }
        });
    show("firstEntry setValue", new Case() {
          @Override
          public Object run() throws Exception {
            return m.firstEntry().setValue("q");
          }
        });
    show("ceilingEntry setValue", new Case() {
          @Override
          public Object run() throws Exception {
            return m.ceilingEntry(3).setValue("q");
          }
        });
    show("pollFirst setValue", new Case() {
          @Override
          public Object run() throws Exception {
            return evens(3).pollFirstEntry().setValue("x");
          }
        });
    show(
        "entry setValue",
        new Case() {
          @Override
          public Object run() throws Exception {
          TreeMap<Integer, String> t = evens(4);
          Map.Entry<Integer, String> e = t.entrySet().iterator().next();
          return e.setValue("new") + " " + t + " " + e + " " + e.hashCode();
        }
        });
    show(
        "sub entry setValue",
        new Case() {
          @Override
          public Object run() throws Exception {
          TreeMap<Integer, String> t = evens(4);
          Map.Entry<Integer, String> e = t.descendingMap().entrySet().iterator().next();
          return e.setValue("new") + " " + t;
        }
        });
    show(
        "held entry after remove",
        new Case() {
          @Override
          public Object run() throws Exception {
          TreeMap<Integer, String> t = evens(10);
          Map.Entry<Integer, String> held = null;
          for (Map.Entry<Integer, String> e : t.entrySet()) {
            if (e.getKey() == 6) {
              held = e;
            }
          }
          t.remove(6);
          return held + " " + t;
        }
        });
    show(
        "iterator remove twice",
        new Case() {
          @Override
          public Object run() throws Exception {
          TreeMap<Integer, String> t = evens(5);
          Iterator<Integer> it = t.keySet().iterator();
          it.next();
          it.remove();
          it.remove();
          return t;
        }
        });
    show("iterator remove first", new Case() {
          @Override
          public Object run() throws Exception {
      Iterator<Integer> it = evens(5).keySet().iterator();
      it.remove();
      return it;
    }
        });
    show(
        "iterator past end",
        new Case() {
          @Override
          public Object run() throws Exception {
          Iterator<Integer> it = evens(5).subMap(2, 4).keySet().iterator();
          it.next();
          return it.next();
        }
        });
    show(
        "iterator comodification",
        new Case() {
          @Override
          public Object run() throws Exception {
          TreeMap<Integer, String> t = evens(5);
          Iterator<Integer> it = t.keySet().iterator();
          it.next();
          t.put(100, "z");
          return it.next();
        }
        });
    show(
        "iterator comodification remove",
        new Case() {
          @Override
          public Object run() throws Exception {
          TreeMap<Integer, String> t = evens(5);
          Iterator<String> it = t.values().iterator();
          it.next();
          t.remove(8);
          it.remove();
          return t;
        }
        });
    show(
        "iterator put existing",
        new Case() {
          @Override
          public Object run() throws Exception {
          TreeMap<Integer, String> t = evens(5);
          Iterator<Integer> it = t.keySet().iterator();
          it.next();
          t.put(4, "same key");
          return it.next() + " " + t;
        }
        });
    for (int n = 1; n <= 12; n++) {
      final int size = n;
      show(
          "remove every other ascending " + n,
          new Case() {
          @Override
          public Object run() throws Exception {
            TreeMap<Integer, String> t = evens(size);
            int i = 0;
            for (Iterator<Map.Entry<Integer, String>> it = t.entrySet().iterator();
                it.hasNext(); ) {
              Map.Entry<Integer, String> e = it.next();
              if (i++ % 2 == 0) {
                it.remove();
              }
            }
            return t;
          }
        });
      show(
          "remove every other in views " + n,
          new Case() {
          @Override
          public Object run() throws Exception {
            TreeMap<Integer, String> t = evens(size * 2);
            StringBuilder sb = new StringBuilder();
            for (NavigableMap<Integer, String> v :
                Arrays.asList(
                    t.subMap(3, true, 3 + 2 * size, true),
                    t.descendingMap().subMap(4 * size - 3, false, 2 * size - 1, false),
                    t.headMap(size, true).descendingMap())) {
              int i = 0;
              List<Integer> seen = new ArrayList<>();
              for (Iterator<Integer> it = v.keySet().iterator(); it.hasNext(); ) {
                Integer k = it.next();
                seen.add(k);
                if (i++ % 2 == 0) {
                  it.remove();
                }
              }
              sb.append(seen).append(' ').append(v).append(' ');
            }
            return sb.append(t);
          }
        });
    }
    final TreeMap<Integer, String> views = evens(10);
    NavigableMap<Integer, String> sub = views.subMap(3, true, 13, false);
    show("sub toString", new Case() {
          @Override
          public Object run() throws Exception {
            return sub;
          }
        });
    show("sub size", new Case() {
          @Override
          public Object run() throws Exception {
            return sub.size() + " " + sub.hashCode() + " " + sub.equals(new HashMap<>(sub));
          }
        });
    show("sub first last", new Case() {
          @Override
          public Object run() throws Exception {
            return sub.firstKey() + " " + sub.lastKey() + " " + sub.firstEntry()
        + " " + sub.lastEntry();
          }
        });
    show("sub navigation", new Case() {
          @Override
          public Object run() throws Exception {
            return sub.lowerKey(4) + " " + sub.lowerKey(5) + " " + sub.floorKey(3)
        + " " + sub.floorKey(100) + " " + sub.ceilingKey(-5) + " " + sub.ceilingKey(12) + " "
        + sub.higherKey(12) + " " + sub.higherKey(10) + " " + sub.higherEntry(1) + " "
        + sub.lowerEntry(100);
          }
        });
    NavigableMap<Integer, String> dsub = sub.descendingMap();
    show("desc sub navigation", new Case() {
          @Override
          public Object run() throws Exception {
            return dsub + " " + dsub.firstKey() + " " + dsub.lastKey() + " "
        + dsub.lowerKey(4) + " " + dsub.lowerKey(12) + " " + dsub.floorKey(5) + " "
        + dsub.ceilingKey(5) + " " + dsub.higherKey(4) + " " + dsub.higherKey(2) + " "
        + dsub.ceilingKey(100) + " " + dsub.floorKey(-1);
          }
        });
    show("desc sub views", new Case() {
          @Override
          public Object run() throws Exception {
            return dsub.headMap(8) + " " + dsub.tailMap(8) + " "
        + dsub.headMap(8, true) + " " + dsub.tailMap(8, false) + " " + dsub.subMap(10, 4)
        + " " + dsub.navigableKeySet() + " " + dsub.descendingKeySet() + " " + dsub.values();
          }
        });
    show("desc comparator", new Case() {
          @Override
          public Object run() throws Exception {
            return dsub.comparator().compare(1, 2) + " "
        + views.comparator() + " " + sub.comparator();
          }
        });
    show("sub keySet ops", new Case() {
          @Override
          public Object run() throws Exception {
      NavigableSet<Integer> ks = sub.navigableKeySet();
      return ks.contains(2) + " " + ks.contains(4) + " " + ks.remove(2) + " " + ks.remove(4) + " "
          + ks.first() + " " + ks.last() + " " + ks.lower(8) + " " + ks.ceiling(7) + " "
          + ks.headSet(8) + " " + ks.tailSet(8, false) + " " + ks.subSet(6, true, 10, true)
          + " " + ks.descendingSet() + " " + ks.pollFirst() + " " + ks.pollLast() + " " + ks
          + " " + views;
    }
        });
    show("sub entrySet ops", new Case() {
          @Override
          public Object run() throws Exception {
      java.util.Set<Map.Entry<Integer, String>> es = sub.entrySet();
      Map.Entry<Integer, String> in = new java.util.AbstractMap.SimpleEntry<>(8, "v4");
      Map.Entry<Integer, String> out = new java.util.AbstractMap.SimpleEntry<>(0, "v0");
      Map.Entry<Integer, String> wrong = new java.util.AbstractMap.SimpleEntry<>(10, "x");
      return es.contains(in) + " " + es.contains(out) + " " + es.contains(wrong) + " "
          + es.contains("x") + " " + es.remove(out) + " " + es.remove(wrong) + " "
          + es.remove(in) + " " + es + " " + views;
    }
        });
    show("sub values remove", new Case() {
          @Override
          public Object run() throws Exception {
            return sub.values().remove("v5") + " " + sub.values().remove("v0")
        + " " + sub + " " + views;
          }
        });
    show("sub clear", new Case() {
          @Override
          public Object run() throws Exception {
      sub.clear();
      return sub + " " + views + " " + sub.isEmpty();
    }
        });
    show("sub poll", new Case() {
          @Override
          public Object run() throws Exception {
            return views.tailMap(14, true).pollFirstEntry() + " "
        + views.headMap(4, false).pollLastEntry() + " " + views.descendingMap().pollFirstEntry()
        + " " + views;
          }
        });
    show("map keySet ops", new Case() {
          @Override
          public Object run() throws Exception {
      NavigableSet<Integer> ks = views.navigableKeySet();
      return ks.remove(0) + " " + ks.remove(0) + " " + ks + " " + ks.descendingSet() + " "
          + views.descendingKeySet().headSet(12) + " " + views.keySet().getClass().getName()
              .equals(views.navigableKeySet().getClass().getName());
    }
        });
    show("values", new Case() {
          @Override
          public Object run() throws Exception {
      TreeMap<Integer, String> t = evens(6);
      t.put(20, "v1");
      return t.values() + " " + t.values().remove("v1") + " " + t + " "
          + t.values().contains("v1") + " " + t.containsValue("v1") + " " + t.containsValue(null);
    }
        });
    show("null values", new Case() {
          @Override
          public Object run() throws Exception {
      TreeMap<Integer, String> t = evens(3);
      t.put(1, null);
      return t + " " + t.containsKey(1) + " " + t.get(1) + " " + t.keySet().remove(1) + " "
          + t.keySet().remove(1) + " " + t.containsValue(null);
    }
        });
    show("clone", new Case() {
          @Override
          public Object run() throws Exception {
      TreeMap<Integer, String> t = evens(4);
      @SuppressWarnings("unchecked")
      TreeMap<Integer, String> c = (TreeMap<Integer, String>) t.clone();
      c.put(1, "one");
      t.remove(0);
      return t + " " + c + " " + c.equals(t) + " " + c.descendingMap();
    }
        });
    show("constructors", new Case() {
          @Override
          public Object run() throws Exception {
      TreeMap<String, Integer> rev = new TreeMap<>(Collections.<String>reverseOrder());
      rev.put("b", 1);
      rev.put("a", 2);
      rev.put("c", 3);
      SortedMap<String, Integer> copy = new TreeMap<>(rev);
      Map<String, Integer> plain = rev;
      TreeMap<String, Integer> natural = new TreeMap<>(plain);
      return rev + " " + copy + " " + natural + " " + rev.equals(natural) + " "
          + rev.hashCode() + " " + (copy.comparator() == rev.comparator());
    }
        });
    show("case insensitive", new Case() {
          @Override
          public Object run() throws Exception {
      TreeMap<String, Integer> ci = new TreeMap<>(String.CASE_INSENSITIVE_ORDER);
      ci.put("a", 1);
      ci.put("A", 2);
      ci.put("B", 3);
      return ci + " " + ci.get("b") + " " + ci.containsKey("b") + " " + ci.headMap("b") + " "
          + ci.subMap("A", true, "b", true);
    }
        });
    show("nulls comparator", new Case() {
          @Override
          public Object run() throws Exception {
      TreeMap<Object, String> t = new TreeMap<>(NULLS_FIRST);
      t.put(3, "three");
      t.put(null, "none");
      t.put(1, "one");
      return t + " " + t.get(null) + " " + t.headMap(1) + " " + t.firstKey() + " "
          + t.remove(null) + " " + t;
    }
        });
    show("defaults", new Case() {
          @Override
          public Object run() throws Exception {
      TreeMap<Integer, String> t = evens(4);
      return t.putIfAbsent(2, "x") + " " + t.putIfAbsent(3, "three") + " "
          + t.replace(4, "four") + " " + t.replace(5, "five") + " " + t.replace(6, "v3", "six")
          + " " + t.replace(6, "v3", "SIX") + " " + t.getOrDefault(7, "dflt") + " "
          + t.remove(0, "no") + " " + t.remove(0, "v0") + " " + t;
    }
        });
    show("entry equality", new Case() {
          @Override
          public Object run() throws Exception {
      TreeMap<Integer, String> t = evens(3);
      Map.Entry<Integer, String> e = t.entrySet().iterator().next();
      return e.equals(new java.util.AbstractMap.SimpleEntry<>(0, "v0")) + " "
          + e.equals(t.firstEntry()) + " " + t.firstEntry().equals(e) + " " + e.hashCode() + " "
          + t.firstEntry().hashCode() + " " + t.firstEntry();
    }
        });

    final TreeSet<String> s = new TreeSet<>(Arrays.asList("d", "b", "a", "c", "b"));
    show("set", new Case() {
          @Override
          public Object run() throws Exception {
            return s + " " + s.size() + " " + s.first() + " " + s.last() + " "
        + s.hashCode() + " " + s.equals(new HashSet<>(s));
          }
        });
    show("set subSet c a", new Case() {
          @Override
          public Object run() throws Exception {
            return s.subSet("c", "a");
          }
        });
    show("set subSet add", new Case() {
          @Override
          public Object run() throws Exception {
            return s.subSet("a", "c").add("z");
          }
        });
    show("set headSet add", new Case() {
          @Override
          public Object run() throws Exception {
            return s.headSet("c").add("c");
          }
        });
    show("set desc subSet", new Case() {
          @Override
          public Object run() throws Exception {
            return s.descendingSet().subSet("a", "c");
          }
        });
    show("set views", new Case() {
          @Override
          public Object run() throws Exception {
            return s.descendingSet() + " " + s.headSet("c") + " " + s.tailSet("b", false)
        + " " + s.subSet("a", false, "d", true) + " " + s.comparator() + " "
        + s.descendingSet().descendingSet() + " " + s.descendingSet().headSet("b");
          }
        });
    show("set navigation", new Case() {
          @Override
          public Object run() throws Exception {
            return s.lower("a") + " " + s.lower("b") + " " + s.floor("bb") + " "
        + s.ceiling("bb") + " " + s.higher("d") + " " + s.descendingSet().higher("c") + " "
        + s.descendingSet().floor("bb");
          }
        });
    show("set descendingIterator", new Case() {
          @Override
          public Object run() throws Exception {
      List<String> out = new ArrayList<>();
      for (Iterator<String> it = s.descendingIterator(); it.hasNext(); ) {
        out.add(it.next());
      }
      return out;
    }
        });
    show("set add null", new Case() {
          @Override
          public Object run() throws Exception {
            return s.add(null);
          }
        });
    show("set contains null", new Case() {
          @Override
          public Object run() throws Exception {
            return s.contains(null);
          }
        });
    show("set remove null", new Case() {
          @Override
          public Object run() throws Exception {
            return s.remove(null);
          }
        });
    show("set first empty", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeSet<String>().first();
          }
        });
    show("set poll empty", new Case() {
          @Override
          public Object run() throws Exception {
            return new TreeSet<String>().pollFirst();
          }
        });
    show("set clone", new Case() {
          @Override
          public Object run() throws Exception {
      @SuppressWarnings("unchecked")
      TreeSet<String> c = (TreeSet<String>) s.clone();
      c.add("e");
      return c + " " + s + " " + c.pollFirst() + " " + c.pollLast() + " " + c;
    }
        });
    show("set sorted copy", new Case() {
          @Override
          public Object run() throws Exception {
      TreeSet<String> rev = new TreeSet<>(Collections.<String>reverseOrder());
      rev.addAll(s);
      SortedSet<String> copy = new TreeSet<>(rev);
      TreeSet<String> natural = new TreeSet<>((java.util.Collection<String>) rev);
      return rev + " " + copy + " " + natural + " " + rev.equals(natural);
    }
        });
    show("set removeAll retainAll", new Case() {
          @Override
          public Object run() throws Exception {
      TreeSet<Integer> t = new TreeSet<>();
      for (int i = 0; i < 20; i++) {
        t.add(i * 7 % 20);
      }
      NavigableSet<Integer> mid = t.subSet(5, true, 15, true);
      mid.removeAll(Arrays.asList(1, 6, 7, 30));
      t.retainAll(Arrays.asList(0, 5, 8, 9, 10, 19));
      return t + " " + mid + " " + mid.size();
    }
        });
    show("set of subset clone", new Case() {
          @Override
          public Object run() throws Exception {
      TreeSet<Integer> t = new TreeSet<>(Arrays.asList(5, 1, 3, 9, 7));
      NavigableSet<Integer> d = t.descendingSet().headSet(3, false);
      return d + " " + ((TreeSet<Integer>) d).clone() + " " + d.comparator().compare(1, 2);
    }
        });
  }

  /** A seeded run of operations over a map and a pool of its live views. */
  static void script(long seed, int ops) {
    Random r = new Random(seed);
    TreeMap<Integer, Integer> map = r.nextBoolean() ? new TreeMap<Integer, Integer>()
        : new TreeMap<Integer, Integer>(Collections.<Integer>reverseOrder());
    List<NavigableMap<Integer, Integer>> views = new ArrayList<>();
    List<String> names = new ArrayList<>();
    views.add(map);
    names.add("map");
    System.out.println("seed " + seed + " " + (map.comparator() == null ? "natural" : "reverse"));
    for (int step = 0; step < ops; step++) {
      int vi = r.nextInt(views.size());
      NavigableMap<Integer, Integer> v = views.get(vi);
      String name = names.get(vi);
      int k = r.nextInt(60) - 5;
      int k2 = r.nextInt(60) - 5;
      boolean b1 = r.nextBoolean();
      boolean b2 = r.nextBoolean();
      int op = r.nextInt(24);
      String label = step + " " + name + " op" + op + " " + k + " " + k2 + " " + b1 + " " + b2;
      Object result;
      try {
        result = apply(v, op, k, k2, b1, b2, r, views, names, name);
      } catch (RuntimeException e) {
        result = e.getClass().getName() + (e.getMessage() == null ? "" : ": " + e.getMessage());
      }
      System.out.println(label + " -> " + result);
      if (step % 10 == 9) {
        System.out.println("  " + name + " " + v.size() + " " + v + " " + v.hashCode() + " "
            + v.equals(new HashMap<>(v)) + " " + v.keySet().equals(new HashSet<>(v.keySet())));
      }
      if (views.size() > 12) {
        views.remove(1);
        names.remove(1);
      }
    }
    System.out.println("final " + map + " " + map.size() + " " + map.hashCode());
  }

  static Object apply(NavigableMap<Integer, Integer> v, int op, int k, int k2, boolean b1,
      boolean b2, Random r, List<NavigableMap<Integer, Integer>> views, List<String> names,
      String name) {
    switch (op) {
      case 0:
      case 1:
      case 2:
        return v.put(k, k2);
      case 3:
        return v.remove(k);
      case 4:
        return v.get(k) + " " + v.containsKey(k);
      case 5:
        return v.lowerKey(k) + " " + v.floorKey(k) + " " + v.ceilingKey(k) + " " + v.higherKey(k);
      case 6:
        return v.lowerEntry(k) + " " + v.floorEntry(k) + " " + v.ceilingEntry(k) + " "
            + v.higherEntry(k);
      case 7:
        return v.firstEntry() + " " + v.lastEntry() + " " + v.firstKey() + " " + v.lastKey();
      case 8:
        return b1 ? v.pollFirstEntry() : v.pollLastEntry();
      case 9: {
        NavigableMap<Integer, Integer> s = v.subMap(k, b1, k2, b2);
        views.add(s);
        names.add(name + ".sub(" + k + "," + b1 + "," + k2 + "," + b2 + ")");
        return s;
      }
      case 10: {
        NavigableMap<Integer, Integer> s = b2 ? v.headMap(k, b1) : v.tailMap(k, b1);
        views.add(s);
        names.add(name + (b2 ? ".head(" : ".tail(") + k + "," + b1 + ")");
        return s;
      }
      case 11: {
        NavigableMap<Integer, Integer> s = v.descendingMap();
        views.add(s);
        names.add(name + ".desc");
        return s.size();
      }
      case 12: {
        // Removes the keys the iterator meets whose remainder matches, in whichever order.
        Iterator<Integer> it =
            b1 ? v.navigableKeySet().iterator() : v.navigableKeySet().descendingIterator();
        StringBuilder sb = new StringBuilder();
        int mod = 2 + (k2 & 3);
        while (it.hasNext()) {
          Integer key = it.next();
          sb.append(key).append(',');
          if (key % mod == 0) {
            it.remove();
          }
        }
        return sb;
      }
      case 13: {
        Iterator<Map.Entry<Integer, Integer>> it = v.entrySet().iterator();
        StringBuilder sb = new StringBuilder();
        while (it.hasNext()) {
          Map.Entry<Integer, Integer> e = it.next();
          if (e.getKey() % 3 == 0) {
            e.setValue(e.getValue() + 1);
          }
          sb.append(e).append(' ');
        }
        return sb;
      }
      case 14:
        return v.entrySet().remove(new java.util.AbstractMap.SimpleEntry<>(k, k2))
            + " " + v.entrySet().contains(new java.util.AbstractMap.SimpleEntry<>(k, k2));
      case 15:
        return v.values().remove(k2) + " " + v.values();
      case 16:
        return v.navigableKeySet().remove(k) + " " + v.descendingKeySet();
      case 17: {
        NavigableSet<Integer> ks = b1 ? v.navigableKeySet() : v.descendingKeySet();
        return ks.lower(k) + " " + ks.floor(k) + " " + ks.ceiling(k) + " " + ks.higher(k) + " "
            + (b2 ? ks.headSet(k2, true) : ks.tailSet(k2, false));
      }
      case 18:
        return v.isEmpty() + " " + v.size() + " " + v.keySet();
      case 19:
        if (r.nextInt(8) == 0) {
          v.clear();
          return "cleared";
        }
        return v.containsValue(k2);
      case 20:
        return v.putIfAbsent(k, k2) + " " + v.replace(k, k2 + 1);
      case 21: {
        Map<Integer, Integer> more = new TreeMap<>();
        more.put(k, 1);
        more.put(k2, 2);
        v.putAll(more);
        return v;
      }
      case 22:
        return v.equals(views.get(0)) + " " + views.get(0).equals(v);
      default: {
        NavigableSet<Integer> ks = v.navigableKeySet();
        return b1 ? ks.pollFirst() : ks.pollLast();
      }
    }
  }

  /** A set with a comparator and its views driven the same way. */
  static void setScript(long seed, int ops) {
    Random r = new Random(seed);
    Comparator<String> byLength =
        new Comparator<String>() {
          @Override
          public int compare(String a, String b) {
            return a.length() != b.length() ? a.length() - b.length() : a.compareTo(b);
          }
        };
    TreeSet<String> set = new TreeSet<>(byLength);
    List<NavigableSet<String>> views = new ArrayList<>();
    views.add(set);
    for (int step = 0; step < ops; step++) {
      NavigableSet<String> v = views.get(r.nextInt(views.size()));
      String e = word(r);
      String e2 = word(r);
      int op = r.nextInt(10);
      Object result;
      try {
        switch (op) {
          case 0:
          case 1:
            result = v.add(e);
            break;
          case 2:
            result = v.remove(e);
            break;
          case 3:
            result = v.lower(e) + " " + v.floor(e) + " " + v.ceiling(e) + " " + v.higher(e);
            break;
          case 4:
            result = v.first() + " " + v.last();
            break;
          case 5: {
            NavigableSet<String> s = v.subSet(e, r.nextBoolean(), e2, r.nextBoolean());
            views.add(s);
            result = s;
            break;
          }
          case 6: {
            NavigableSet<String> s =
                r.nextBoolean() ? v.headSet(e, r.nextBoolean()) : v.tailSet(e, r.nextBoolean());
            views.add(s);
            result = s;
            break;
          }
          case 7: {
            NavigableSet<String> s = v.descendingSet();
            views.add(s);
            result = s;
            break;
          }
          case 8:
            result = r.nextBoolean() ? v.pollFirst() : v.pollLast();
            break;
          default:
            result = v.contains(e) + " " + v.size() + " " + v.hashCode();
        }
      } catch (RuntimeException ex) {
        result = ex.getClass().getName() + ": " + ex.getMessage();
      }
      System.out.println("set " + step + " op" + op + " " + e + " " + e2 + " -> " + result
          + " | " + v);
      if (views.size() > 10) {
        views.remove(1);
      }
    }
    System.out.println("set final " + set);
  }

  static String word(Random r) {
    int n = 1 + r.nextInt(3);
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < n; i++) {
      sb.append((char) ('a' + r.nextInt(4)));
    }
    return sb.toString();
  }

  public static void main(String[] args) {
    int seeds = args.length > 0 ? Integer.parseInt(args[0]) : 3;
    int ops = args.length > 1 ? Integer.parseInt(args[1]) : 1500;
    table();
    for (int s = 0; s < seeds; s++) {
      script(17L + s * 1000003L, ops);
      setScript(5L + s * 7919L, ops / 3);
    }
  }
}
