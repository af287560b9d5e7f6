import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Deque;
import java.util.Iterator;
import java.util.List;
import java.util.Queue;
import java.util.Random;
import java.util.concurrent.ConcurrentLinkedDeque;
import java.util.concurrent.ConcurrentLinkedQueue;

/**
 * ConcurrentLinkedQueue and ConcurrentLinkedDeque: the errors, iterators that keep the element
 * they announced and go on past removed ones, a seeded script checked against ArrayDeque, and
 * producers and consumers whose totals are fixed: each consumer sees each producer's elements in
 * FIFO order. Arguments: seeds, steps per seed, producers and consumers each (default 3, 400, 4).
 */
public class LinkedQueues {
  static void attempt(String what, Runnable r) {
    try {
      r.run();
      System.out.println(what + ": ok");
    } catch (RuntimeException e) {
      System.out.println(what + ": " + e);
    }
  }

  static void api() {
    ConcurrentLinkedQueue<String> q = new ConcurrentLinkedQueue<>();
    attempt("offer null", () -> q.offer(null));
    attempt("add null", () -> q.add(null));
    attempt("element empty", () -> q.element());
    attempt("remove empty", () -> q.remove());
    attempt("addAll self", () -> q.addAll(q));
    attempt("addAll with null", () -> q.addAll(Arrays.asList("x", null)));
    attempt("iterator remove first", () -> q.iterator().remove());
    attempt("constructor null element", () -> new ConcurrentLinkedQueue<>(Arrays.asList("a", null)));
    attempt("toArray null", () -> q.toArray((Object[]) null));
    System.out.println("empty " + q + " " + q.size() + " " + q.isEmpty() + " " + q.peek() + " " + q.poll() + " " + q.remove(null) + " " + q.contains(null));
    q.addAll(Arrays.asList("a", "b", "c", "d", "e"));
    Iterator<String> it = q.iterator();
    q.remove("a");
    q.remove("c");
    StringBuilder sb = new StringBuilder();
    while (it.hasNext()) {
      sb.append(it.next());
    }
    System.out.println("walk " + sb + " " + q + " " + q.size() + " " + q.contains("b") + " " + q.contains("c"));
    Iterator<String> it2 = q.iterator();
    it2.next();
    it2.remove();
    attempt("iterator remove twice", () -> it2.remove());
    q.offer("f");
    q.add("g");
    System.out.println("after " + q + " " + q.peek() + " " + q.poll() + " " + q.element() + " " + Arrays.toString(q.toArray()) + " " + Arrays.toString(q.toArray(new String[6])));
    System.out.println(q.removeIf(s -> s.equals("e")) + " " + q.removeAll(Arrays.asList("f")) + " " + q.retainAll(Arrays.asList("g")) + " " + q + " " + new ConcurrentLinkedQueue<>(Arrays.asList(3, 1, 2)));
    StringBuilder fe = new StringBuilder();
    q.forEach(fe::append);
    q.clear();
    System.out.println("forEach " + fe + " cleared " + q + " " + q.isEmpty());

    ConcurrentLinkedDeque<String> d = new ConcurrentLinkedDeque<>();
    attempt("push null", () -> d.push(null));
    attempt("offerFirst null", () -> d.offerFirst(null));
    attempt("getFirst empty", () -> d.getFirst());
    attempt("getLast empty", () -> d.getLast());
    attempt("pop empty", () -> d.pop());
    attempt("removeLast empty", () -> d.removeLast());
    attempt("element empty", () -> d.element());
    attempt("addAll self", () -> d.addAll(d));
    attempt("removeFirstOccurrence null", () -> d.removeFirstOccurrence(null));
    attempt("removeLastOccurrence null", () -> d.removeLastOccurrence(null));
    attempt("iterator remove first", () -> d.iterator().remove());
    attempt("descending next empty", () -> d.descendingIterator().next());
    attempt("constructor null element", () -> new ConcurrentLinkedDeque<>(Arrays.asList("a", null)));
    System.out.println("empty " + d + " " + d.size() + " " + d.peekFirst() + " " + d.peekLast() + " " + d.pollFirst() + " " + d.pollLast() + " " + d.contains(null));
    d.push("b");
    d.push("a");
    d.addLast("c");
    d.offerLast("b");
    d.offerFirst("z");
    d.add("y");
    System.out.println("deque " + d + " " + d.getFirst() + d.getLast() + d.peek() + " " + d.removeFirstOccurrence("b") + " " + d.removeLastOccurrence("z") + " " + d + " " + d.removeLastOccurrence("q"));
    Iterator<String> dd = d.descendingIterator();
    Iterator<String> df = d.iterator();
    d.remove("c");
    StringBuilder ds = new StringBuilder();
    while (dd.hasNext()) {
      ds.append(dd.next());
    }
    ds.append('|');
    while (df.hasNext()) {
      String s = df.next();
      ds.append(s);
      if (s.equals("a")) {
        df.remove();
      }
    }
    System.out.println("walks " + ds + " " + d + " " + d.size() + " " + d.pop() + " " + d.pollLast() + " " + d + " " + d.isEmpty());
    d.addAll(Arrays.asList("m", "n", "o", "p"));
    System.out.println(d.removeIf(s -> s.equals("n")) + " " + d.removeAll(Arrays.asList("o")) + " " + d.retainAll(Arrays.asList("m", "p", "b")) + " " + d + " " + Arrays.toString(d.toArray()) + " " + Arrays.toString(d.toArray(new String[1])) + " " + d.remove() + d.poll() + d.peek());
    d.clear();
    System.out.println("cleared " + d + " " + d.size());
  }

  static void script(int seeds, int steps) {
    for (int seed = 1; seed <= seeds; seed++) {
      Random rnd = new Random(seed);
      ConcurrentLinkedDeque<Integer> d = new ConcurrentLinkedDeque<>();
      ConcurrentLinkedQueue<Integer> q = new ConcurrentLinkedQueue<>();
      Deque<Integer> rd = new ArrayDeque<>();
      Queue<Integer> rq = new ArrayDeque<>();
      for (int step = 0; step < steps; step++) {
        Integer v = rnd.nextInt(15);
        String a, b;
        switch (rnd.nextInt(9)) {
          case 0: a = "" + d.offerFirst(v) + q.offer(v); b = "" + rd.offerFirst(v) + rq.offer(v); break;
          case 1: a = "" + d.offerLast(v) + q.add(v); b = "" + rd.offerLast(v) + rq.add(v); break;
          case 2: a = "" + d.pollFirst() + q.poll(); b = "" + rd.pollFirst() + rq.poll(); break;
          case 3: a = "" + d.pollLast() + q.peek(); b = "" + rd.pollLast() + rq.peek(); break;
          case 4: a = "" + d.removeFirstOccurrence(v) + q.remove(v); b = "" + rd.removeFirstOccurrence(v) + rq.remove(v); break;
          case 5: a = "" + d.removeLastOccurrence(v) + q.contains(v); b = "" + rd.removeLastOccurrence(v) + rq.contains(v); break;
          case 6: a = "" + d.peekFirst() + d.peekLast() + d.size() + q.size(); b = "" + rd.peekFirst() + rd.peekLast() + rd.size() + rq.size(); break;
          case 7: {
            Iterator<Integer> i = d.iterator();
            Iterator<Integer> j = rd.iterator();
            Iterator<Integer> k = q.iterator();
            Iterator<Integer> l = rq.iterator();
            while (i.hasNext() && j.hasNext()) {
              if (i.next() % 4 == 0 & j.next() % 4 == 0) {
                i.remove();
                j.remove();
              }
            }
            while (k.hasNext() && l.hasNext()) {
              if (k.next() % 5 == 0 & l.next() % 5 == 0) {
                k.remove();
                l.remove();
              }
            }
            a = b = "";
            break;
          }
          default: {
            StringBuilder x = new StringBuilder();
            StringBuilder y = new StringBuilder();
            for (Iterator<Integer> i = d.descendingIterator(); i.hasNext();) {
              x.append(i.next()).append(',');
            }
            for (Iterator<Integer> i = rd.descendingIterator(); i.hasNext();) {
              y.append(i.next()).append(',');
            }
            a = x.toString();
            b = y.toString();
          }
        }
        if (!a.equals(b) || !d.toString().equals(rd.toString()) || !q.toString().equals(rq.toString())) {
          System.out.println("seed " + seed + " step " + step + " differs: " + a + " " + b + " " + d + " " + rd + " " + q + " " + rq);
          return;
        }
      }
      System.out.println("seed " + seed + " " + d + " " + q);
    }
  }

  static final int PER = 20000;

  /** Producers add their numbered elements; consumers take until every element is taken. */
  static void handOff(final Queue<long[]> queue, String name, int producers, int consumers, final boolean fromBack) throws InterruptedException {
    final long[] sums = new long[consumers];
    final int[] taken = new int[consumers];
    final boolean[] ordered = {true};
    List<Thread> ts = new ArrayList<>();
    final int total = producers * PER;
    final int[] remaining = {total};
    for (int p = 0; p < producers; p++) {
      final int id = p;
      ts.add(new Thread(() -> {
        for (int i = 0; i < PER; i++) {
          queue.offer(new long[] {id, i});
        }
      }));
    }
    for (int c = 0; c < consumers; c++) {
      final int id = c;
      ts.add(new Thread(() -> {
        int[] lastSeen = new int[producers];
        Arrays.fill(lastSeen, -1);
        for (;;) {
          synchronized (remaining) {
            if (remaining[0] == 0) {
              break;
            }
          }
          long[] e = fromBack && id % 2 == 1 ? ((Deque<long[]>) queue).pollFirst() : queue.poll();
          if (e == null) {
            Thread.yield();
            continue;
          }
          synchronized (remaining) {
            remaining[0]--;
          }
          if (e[1] <= lastSeen[(int) e[0]]) {
            ordered[0] = false;
          }
          lastSeen[(int) e[0]] = (int) e[1];
          sums[id] += e[0] * 1000003L + e[1];
          taken[id]++;
        }
      }));
    }
    for (Thread t : ts) {
      t.start();
    }
    for (Thread t : ts) {
      t.join();
    }
    long sum = 0;
    int count = 0;
    for (int c = 0; c < consumers; c++) {
      sum += sums[c];
      count += taken[c];
    }
    System.out.println(name + " taken " + count + " sum " + sum + " fifo per producer " + ordered[0] + " left " + queue.size() + " " + queue.isEmpty());
  }

  public static void main(String[] args) throws InterruptedException {
    int seeds = args.length > 0 ? Integer.parseInt(args[0]) : 3;
    int steps = args.length > 1 ? Integer.parseInt(args[1]) : 400;
    int threads = args.length > 2 ? Integer.parseInt(args[2]) : 4;
    api();
    script(seeds, steps);
    handOff(new ConcurrentLinkedQueue<long[]>(), "queue", threads, threads, false);
    handOff(new ConcurrentLinkedDeque<long[]>(), "deque", threads, threads, true);
  }
}
