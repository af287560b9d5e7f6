import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.Iterator;
import java.util.List;
import java.util.ListIterator;
import java.util.Random;
import java.util.Set;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.CopyOnWriteArraySet;

/**
 * CopyOnWriteArrayList and CopyOnWriteArraySet: snapshot iterators that never see later changes
 * and refuse changes through them, the list's ranges and their
 * ConcurrentModificationException, java's index texts, a seeded script checked against
 * ArrayList, and threads adding and removing while readers walk snapshots, with fixed totals.
 * Arguments: seeds, steps per seed, threads (default 3, 300, 8).
 */
public class CopyOnWriteLists {
  static void attempt(String what, Runnable r) {
    try {
      r.run();
      System.out.println(what + ": ok");
    } catch (RuntimeException e) {
      // ArrayIndexOutOfBoundsException's text is the virtual machine's own, and java 17 words
      // it differently from Java 8: its class alone is printed.
      System.out.println(what + ": " + (e instanceof ArrayIndexOutOfBoundsException
                                        ? e.getClass().getName() : e.toString()));
    }
  }

  static void api() {
    CopyOnWriteArrayList<String> l = new CopyOnWriteArrayList<>(new String[] {"a", "b", "c"});
    Iterator<String> snap = l.iterator();
    l.add("d");
    l.set(0, "A");
    l.remove("b");
    StringBuilder sb = new StringBuilder();
    while (snap.hasNext()) {
      sb.append(snap.next());
    }
    System.out.println("snapshot " + sb + " now " + l);
    attempt("get", () -> l.get(5));
    attempt("get negative", () -> l.get(-1));
    attempt("set", () -> l.set(3, "x"));
    attempt("add at", () -> l.add(4, "x"));
    attempt("add negative", () -> l.add(-1, "x"));
    attempt("remove at", () -> l.remove(3));
    attempt("subList backwards", () -> l.subList(2, 1));
    attempt("subList past end", () -> l.subList(0, 4));
    attempt("listIterator past end", () -> l.listIterator(4));
    attempt("iterator remove", () -> {
      Iterator<String> i = l.iterator();
      i.next();
      i.remove();
    });
    attempt("listIterator set", () -> l.listIterator().set("q"));
    attempt("listIterator add", () -> l.listIterator().add("q"));
    attempt("addAll at", () -> l.addAll(5, Arrays.asList("z")));
    attempt("next at end", () -> new CopyOnWriteArrayList<String>().iterator().next());
    attempt("previous at start", () -> l.listIterator().previous());
    List<String> range = l.subList(1, 3);
    l.add("e");
    attempt("range after change", () -> range.get(0));
    attempt("range size after change", () -> range.size());
    List<String> r2 = l.subList(1, 3);
    attempt("range get", () -> r2.get(2));
    attempt("range add", () -> r2.add(3, "x"));
    attempt("range set", () -> r2.set(-1, "x"));
    r2.add("m");
    r2.set(0, "S");
    r2.add(0, "F");
    System.out.println("range " + r2 + " " + r2.size() + " list " + l + " " + r2.indexOf("m") + " " + r2.contains("S"));
    r2.remove("m");
    r2.remove(0);
    r2.addAll(Arrays.asList("p", "q", "p"));
    System.out.println("range " + r2 + " list " + l);
    r2.removeIf(s -> s.equals("p"));
    r2.replaceAll(String::toUpperCase);
    r2.sort(null);
    System.out.println("range " + r2 + " list " + l + " hash " + r2.hashCode() + " " + r2.equals(l.subList(1, 1 + r2.size())));
    List<String> inner = r2.subList(1, 2);
    inner.clear();
    System.out.println("inner " + inner + " list " + l);
    attempt("outer range after inner change", () -> r2.size());
    List<String> r3 = l.subList(1, 3);
    ListIterator<String> li = r3.listIterator(1);
    System.out.println("range iterator " + li.hasPrevious() + " " + li.previous() + " " + li.nextIndex() + " " + li.next());
    r3.clear();
    System.out.println("cleared " + r3 + " list " + l);
    System.out.println("indexes " + l.indexOf("c", 1) + " " + l.lastIndexOf("A", 1) + " " + l.indexOf("zz") + " " + l.lastIndexOf("e"));
    attempt("indexOf past end", () -> System.out.println(l.indexOf("c", 9)));
    attempt("lastIndexOf past end", () -> l.lastIndexOf("c", 9));
    CopyOnWriteArrayList<Integer> n = new CopyOnWriteArrayList<>(Arrays.asList(5, 3, null, 3, 9, 1));
    System.out.println(n.addIfAbsent(3) + " " + n.addIfAbsent(7) + " " + n.addAllAbsent(Arrays.asList(1, 2, 2, 8, null)) + " " + n);
    System.out.println(n.removeAll(Arrays.asList(3, 100)) + " " + n.retainAll(Arrays.asList(5, 9, 7, 2, 8, null)) + " " + n + " " + n.containsAll(Arrays.asList(5, null)) + " " + n.contains(null));
    n.remove(null);
    n.sort(null);
    n.replaceAll(x -> x * 10);
    Integer[] into = n.toArray(new Integer[8]);
    System.out.println(n + " " + Arrays.toString(into) + " " + Arrays.toString(n.toArray()) + " " + n.hashCode() + " " + n.equals(new ArrayList<>(n)) + " " + n.equals(Arrays.asList(1)));
    @SuppressWarnings("unchecked")
    CopyOnWriteArrayList<Integer> copy = (CopyOnWriteArrayList<Integer>) n.clone();
    copy.add(0);
    System.out.println("clone " + copy + " " + n + " " + new CopyOnWriteArrayList<>(copy) + " " + n.isEmpty());
    n.clear();
    System.out.println("clear " + n + " " + n.size() + " " + n.isEmpty());
    // The set.
    CopyOnWriteArraySet<String> s = new CopyOnWriteArraySet<>(Arrays.asList("x", "y", "x", "z"));
    Iterator<String> ss = s.iterator();
    System.out.println("set " + s + " " + s.add("y") + " " + s.add("w") + " " + s.remove("x") + " " + s.remove("q") + " " + s);
    StringBuilder sb2 = new StringBuilder();
    ss.forEachRemaining(sb2::append);
    Set<String> hs = new HashSet<>(s);
    System.out.println("set snapshot " + sb2 + " " + s.equals(hs) + " " + hs.equals(s) + " " + s.containsAll(hs) + " " + s.hashCode() + " " + s.equals(new HashSet<>(Arrays.asList("y", "z"))));
    System.out.println(s.addAll(Arrays.asList("a", "y")) + " " + s.removeAll(Arrays.asList("z")) + " " + s.retainAll(Arrays.asList("a", "y", "w")) + " " + s.removeIf(e -> e.equals("w")) + " " + s + " " + Arrays.toString(s.toArray(new String[0])) + " " + new CopyOnWriteArraySet<>(s));
    attempt("set iterator remove", () -> {
      Iterator<String> i = s.iterator();
      i.next();
      i.remove();
    });
  }

  static void script(int seeds, int steps) {
    for (int seed = 1; seed <= seeds; seed++) {
      Random rnd = new Random(seed);
      CopyOnWriteArrayList<Integer> c = new CopyOnWriteArrayList<>();
      List<Integer> a = new ArrayList<>();
      for (int step = 0; step < steps; step++) {
        int v = rnd.nextInt(20);
        int op = rnd.nextInt(8);
        Object rc, ra;
        switch (op) {
          case 0: case 1: rc = c.add(v); ra = a.add(v); break;
          case 2: { int i = a.isEmpty() ? 0 : rnd.nextInt(a.size() + 1); c.add(i, v); a.add(i, v); rc = ra = i; break; }
          case 3: rc = c.remove((Integer) v); ra = a.remove((Integer) v); break;
          case 4: if (a.isEmpty()) { rc = ra = null; } else { int i = rnd.nextInt(a.size()); rc = c.remove(i); ra = a.remove(i); } break;
          case 5: if (a.isEmpty()) { rc = ra = null; } else { int i = rnd.nextInt(a.size()); rc = c.set(i, v); ra = a.set(i, v); } break;
          case 6: rc = c.addIfAbsent(v); ra = !a.contains(v) && a.add(v); break;
          default: rc = c.indexOf(v) + "/" + c.lastIndexOf(v); ra = a.indexOf(v) + "/" + a.lastIndexOf(v); break;
        }
        if (!String.valueOf(rc).equals(String.valueOf(ra)) || !c.equals(a)) {
          System.out.println("seed " + seed + " step " + step + " differs: " + rc + " " + ra + " " + c + " " + a);
          return;
        }
      }
      System.out.println("seed " + seed + " " + c);
    }
  }

  static void threads(int count) throws InterruptedException {
    final CopyOnWriteArrayList<Integer> list = new CopyOnWriteArrayList<>();
    final CopyOnWriteArraySet<Integer> set = new CopyOnWriteArraySet<>();
    final int per = 300;
    final boolean[] sorted = {true};
    List<Thread> ts = new ArrayList<>();
    for (int t = 0; t < count; t++) {
      final int id = t;
      Thread th = new Thread(() -> {
        for (int i = 0; i < per; i++) {
          list.add(id * per + i);
          set.add(i);
          if (i % 3 == 0) {
            list.remove((Integer) (id * per + i));
          }
          // A snapshot holds this thread's own elements in the order it added them.
          int last = -1;
          for (int x : list) {
            if (x / per == id) {
              if (x <= last) {
                sorted[0] = false;
              }
              last = x;
            }
          }
        }
      });
      ts.add(th);
      th.start();
    }
    for (Thread th : ts) {
      th.join();
    }
    long sum = 0;
    for (int x : list) {
      sum += x;
    }
    System.out.println("threads " + list.size() + " sum " + sum + " set " + set.size() + " own order kept " + sorted[0]);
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
