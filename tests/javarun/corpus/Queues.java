import java.util.AbstractQueue;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collection;
import java.util.Comparator;
import java.util.Deque;
import java.util.Iterator;
import java.util.LinkedList;
import java.util.List;
import java.util.PriorityQueue;
import java.util.Queue;
import java.util.Random;
import java.util.TreeSet;

/**
 * ArrayDeque, PriorityQueue and AbstractQueue: a table of edge cases and errors, then seeded
 * scripts of operations, iterator removals included, printing each result and the contents in
 * iteration order (a PriorityQueue's is its heap's). A comparator with ties shows which of equal
 * elements the heap moves. Arguments: seeds and operations per seed (default 3 and 1500).
 */
public class Queues {
  abstract static class Case {
    abstract Object run() throws Exception;
  }

  static void show(String name, Case c) {
    String text;
    try {
      text = String.valueOf(c.run());
    } catch (Exception e) {
      boolean plain = e.getMessage() == null || e instanceof ClassCastException;
      text = e.getClass().getName() + (plain ? "" : ": " + e.getMessage());
    }
    System.out.println(name + " -> " + text);
  }

  static ArrayDeque<Integer> deque(int n) {
    ArrayDeque<Integer> d = new ArrayDeque<>();
    for (int i = 0; i < n; i++) {
      d.add(i);
    }
    return d;
  }

  static PriorityQueue<Integer> heap(Integer... xs) {
    PriorityQueue<Integer> p = new PriorityQueue<>();
    p.addAll(Arrays.asList(xs));
    return p;
  }

  /** Orders by tens only, so that 21 and 25 tie. */
  static final Comparator<Integer> BY_TENS =
      new Comparator<Integer>() {
        @Override
        public int compare(Integer a, Integer b) {
          return Integer.compare(a / 10, b / 10);
        }
      };

  /** A bounded queue over AbstractQueue's add, remove, element, clear and addAll. */
  static final class Bounded extends AbstractQueue<String> {
    private final LinkedList<String> items = new LinkedList<>();

    @Override
    public boolean offer(String s) {
      if (items.size() >= 3) {
        return false;
      }
      return items.add(s);
    }

    @Override
    public String poll() {
      return items.poll();
    }

    @Override
    public String peek() {
      return items.peek();
    }

    @Override
    public Iterator<String> iterator() {
      return items.iterator();
    }

    @Override
    public int size() {
      return items.size();
    }
  }

  static void table() {
    show("deque ends", new Case() {
      Object run() {
        ArrayDeque<Integer> d = new ArrayDeque<>(2);
        for (int i = 0; i < 20; i++) {
          if (i % 3 == 0) {
            d.addFirst(i);
          } else {
            d.offerLast(i);
          }
        }
        return d + " " + d.size() + " " + d.peekFirst() + " " + d.peekLast() + " "
            + d.getFirst() + " " + d.getLast() + " " + d.pop() + " " + d.pollLast() + " "
            + d.removeFirst() + " " + d.removeLast() + " " + d.element() + " " + d.peek() + " "
            + d;
      }
    });
    show("deque addFirst null", new Case() {
      Object run() {
        deque(0).addFirst(null);
        return "added";
      }
    });
    show("deque addLast null", new Case() {
      Object run() {
        deque(1).addLast(null);
        return "added";
      }
    });
    show("deque offer null", new Case() {
      Object run() {
        return deque(0).offer(null);
      }
    });
    show("deque push null", new Case() {
      Object run() {
        deque(0).push(null);
        return "pushed";
      }
    });
    show("deque removeFirst empty", new Case() {
      Object run() {
        return deque(0).removeFirst();
      }
    });
    show("deque removeLast empty", new Case() {
      Object run() {
        return deque(0).removeLast();
      }
    });
    show("deque pop empty", new Case() {
      Object run() {
        return deque(0).pop();
      }
    });
    show("deque remove empty", new Case() {
      Object run() {
        return deque(0).remove();
      }
    });
    show("deque element empty", new Case() {
      Object run() {
        return deque(0).element();
      }
    });
    show("deque getFirst empty", new Case() {
      Object run() {
        return deque(0).getFirst();
      }
    });
    show("deque getLast empty", new Case() {
      Object run() {
        return deque(0).getLast();
      }
    });
    show("deque polls empty", new Case() {
      Object run() {
        ArrayDeque<Integer> d = deque(0);
        return d.poll() + " " + d.pollFirst() + " " + d.pollLast() + " " + d.peek() + " "
            + d.peekFirst() + " " + d.peekLast();
      }
    });
    show("deque negative capacity", new Case() {
      Object run() {
        return new ArrayDeque<Integer>(-5) + " " + new ArrayDeque<Integer>(0).isEmpty();
      }
    });
    show("deque nulls", new Case() {
      Object run() {
        ArrayDeque<Integer> d = deque(3);
        return d.contains(null) + " " + d.remove(null) + " " + d.removeFirstOccurrence(null)
            + " " + d.removeLastOccurrence(null);
      }
    });
    show("deque occurrences", new Case() {
      Object run() {
        ArrayDeque<Integer> d = new ArrayDeque<>(Arrays.asList(1, 2, 3, 1, 2, 3, 1));
        return d.removeFirstOccurrence(2) + " " + d + " " + d.removeLastOccurrence(1) + " " + d
            + " " + d.remove(3) + " " + d + " " + d.removeLastOccurrence(9) + " "
            + d.contains(3) + " " + d.contains(9);
      }
    });
    show("deque iterator remove", new Case() {
      Object run() {
        ArrayDeque<Integer> d = deque(7);
        d.addFirst(-1);
        d.addFirst(-2);
        List<Integer> seen = new ArrayList<>();
        for (Iterator<Integer> it = d.iterator(); it.hasNext(); ) {
          Integer x = it.next();
          seen.add(x);
          if (x % 2 == 0) {
            it.remove();
          }
        }
        return seen + " " + d;
      }
    });
    show("deque descending remove", new Case() {
      Object run() {
        ArrayDeque<Integer> d = deque(7);
        d.addFirst(-1);
        d.addFirst(-2);
        List<Integer> seen = new ArrayList<>();
        for (Iterator<Integer> it = d.descendingIterator(); it.hasNext(); ) {
          Integer x = it.next();
          seen.add(x);
          if (x % 2 == 0) {
            it.remove();
          }
        }
        return seen + " " + d;
      }
    });
    show("deque iterator remove twice", new Case() {
      Object run() {
        Iterator<Integer> it = deque(3).iterator();
        it.next();
        it.remove();
        it.remove();
        return "removed";
      }
    });
    show("deque iterator remove first", new Case() {
      Object run() {
        deque(3).iterator().remove();
        return "removed";
      }
    });
    show("deque iterator past end", new Case() {
      Object run() {
        Iterator<Integer> it = deque(1).iterator();
        it.next();
        return it.next();
      }
    });
    show("deque descending past end", new Case() {
      Object run() {
        return deque(0).descendingIterator().next();
      }
    });
    show("deque clear during", new Case() {
      Object run() {
        ArrayDeque<Integer> d = deque(5);
        Iterator<Integer> it = d.iterator();
        it.next();
        d.clear();
        return it.next();
      }
    });
    show("deque pollLast during", new Case() {
      Object run() {
        ArrayDeque<Integer> d = deque(5);
        List<Integer> seen = new ArrayList<>();
        for (Iterator<Integer> it = d.iterator(); it.hasNext(); ) {
          Integer x = it.next();
          seen.add(x);
          if (x == 3) {
            d.pollLast();
          }
        }
        return seen;
      }
    });
    show("deque pollFirst during", new Case() {
      Object run() {
        ArrayDeque<Integer> d = deque(5);
        List<Integer> seen = new ArrayList<>();
        for (Iterator<Integer> it = d.iterator(); it.hasNext(); ) {
          Integer x = it.next();
          seen.add(x);
          if (x == 1) {
            d.pollFirst();
          }
        }
        return seen + " " + d;
      }
    });
    show("deque bulk", new Case() {
      Object run() {
        ArrayDeque<Integer> d = deque(12);
        d.addFirst(40);
        d.addFirst(41);
        boolean a = d.removeAll(Arrays.asList(1, 4, 41, 99));
        boolean b = d.retainAll(Arrays.asList(0, 2, 3, 5, 6, 7, 8, 40, 11));
        boolean c = d.retainAll(d);
        ArrayDeque<Integer> e = d.clone();
        e.addLast(-1);
        Object[] arr = d.toArray();
        Integer[] big = d.toArray(new Integer[12]);
        Integer[] small = d.toArray(new Integer[0]);
        return a + " " + b + " " + c + " " + d + " " + e + " " + Arrays.toString(arr) + " "
            + Arrays.toString(big) + " " + Arrays.toString(small) + " " + d.size();
      }
    });
    show("deque removeAll null", new Case() {
      Object run() {
        return deque(2).removeAll(null);
      }
    });
    show("deque copy", new Case() {
      Object run() {
        Collection<Integer> src = new TreeSet<>(Arrays.asList(5, 3, 9, 1));
        ArrayDeque<Integer> d = new ArrayDeque<>(src);
        d.addAll(Arrays.asList(7, 7));
        return d + " " + d.equals(new ArrayDeque<>(d)) + " " + (d.hashCode() == d.hashCode());
      }
    });
    show("deque copy with null", new Case() {
      Object run() {
        return new ArrayDeque<>(Arrays.asList(1, null));
      }
    });
    show("deque growth", new Case() {
      Object run() {
        ArrayDeque<Integer> d = new ArrayDeque<>(1);
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < 300; i++) {
          if (i % 5 == 0) {
            d.pollFirst();
          }
          if (i % 2 == 0) {
            d.addFirst(i);
          } else {
            d.addLast(i);
          }
        }
        for (Iterator<Integer> it = d.descendingIterator(); it.hasNext(); ) {
          sb.append(it.next()).append(' ');
        }
        return d.size() + " " + d + " " + sb;
      }
    });

    show("heap order", new Case() {
      Object run() {
        PriorityQueue<Integer> p = heap(5, 3, 8, 1, 9, 2, 7, 4, 6, 0);
        StringBuilder sb = new StringBuilder(p.toString());
        while (!p.isEmpty()) {
          sb.append(' ').append(p.poll()).append(p);
        }
        return sb;
      }
    });
    show("heap from collection", new Case() {
      Object run() {
        PriorityQueue<Integer> a = new PriorityQueue<>(Arrays.asList(9, 8, 7, 6, 5, 4, 3, 2, 1));
        PriorityQueue<Integer> b = new PriorityQueue<>(new TreeSet<>(Arrays.asList(9, 2, 5, 1)));
        PriorityQueue<Integer> c = new PriorityQueue<>(a);
        TreeSet<Integer> rev = new TreeSet<>(java.util.Collections.<Integer>reverseOrder());
        rev.addAll(Arrays.asList(1, 2, 3, 4));
        PriorityQueue<Integer> d = new PriorityQueue<>(rev);
        d.add(0);
        d.add(5);
        Collection<Integer> asCollection = a;
        PriorityQueue<Integer> e = new PriorityQueue<>(asCollection);
        return a + " " + b + " " + c + " " + d + " " + e + " " + (d.comparator() != null)
            + " " + a.comparator();
      }
    });
    show("heap ties", new Case() {
      Object run() {
        PriorityQueue<Integer> p = new PriorityQueue<>(3, BY_TENS);
        for (int x : new int[] {25, 21, 13, 29, 11, 27, 15, 33, 10, 22, 17}) {
          p.offer(x);
        }
        StringBuilder sb = new StringBuilder(p.toString());
        p.remove(13);
        sb.append(' ').append(p);
        while (!p.isEmpty()) {
          sb.append(' ').append(p.poll());
        }
        return sb;
      }
    });
    show("heap remove", new Case() {
      Object run() {
        PriorityQueue<Integer> p = heap(1, 10, 2, 11, 12, 3, 4, 13, 14, 15, 16, 5, 6);
        StringBuilder sb = new StringBuilder(p.toString());
        for (int x : new int[] {12, 1, 99, 16, 4, 13}) {
          sb.append(' ').append(p.remove(x)).append(p);
        }
        return sb + " " + p.contains(5) + " " + p.contains(1) + " " + p.contains(null) + " "
            + p.remove(null);
      }
    });
    show("heap iterator remove", new Case() {
      Object run() {
        StringBuilder sb = new StringBuilder();
        for (int mod = 2; mod <= 5; mod++) {
          PriorityQueue<Integer> p = heap(1, 10, 2, 11, 12, 3, 4, 13, 14, 15, 16, 5, 6, 0, 7);
          List<Integer> seen = new ArrayList<>();
          for (Iterator<Integer> it = p.iterator(); it.hasNext(); ) {
            Integer x = it.next();
            seen.add(x);
            if (x % mod == 0) {
              it.remove();
            }
          }
          sb.append(seen).append(p).append(' ');
        }
        return sb;
      }
    });
    show("heap capacity 0", new Case() {
      Object run() {
        return new PriorityQueue<Integer>(0);
      }
    });
    show("heap capacity -1", new Case() {
      Object run() {
        return new PriorityQueue<Integer>(-1, BY_TENS);
      }
    });
    show("heap add null", new Case() {
      Object run() {
        return new PriorityQueue<Integer>().add(null);
      }
    });
    show("heap copy null", new Case() {
      Object run() {
        return new PriorityQueue<Integer>(Arrays.asList(3, null, 1));
      }
    });
    show("heap add Object", new Case() {
      Object run() {
        PriorityQueue<Object> p = new PriorityQueue<>();
        return p.add(new Object());
      }
    });
    show("heap remove empty", new Case() {
      Object run() {
        return new PriorityQueue<Integer>().remove();
      }
    });
    show("heap element empty", new Case() {
      Object run() {
        return new PriorityQueue<Integer>().element();
      }
    });
    show("heap poll peek empty", new Case() {
      Object run() {
        return new PriorityQueue<Integer>().poll() + " " + new PriorityQueue<Integer>().peek();
      }
    });
    show("heap comodification", new Case() {
      Object run() {
        PriorityQueue<Integer> p = heap(3, 1, 2);
        Iterator<Integer> it = p.iterator();
        it.next();
        p.add(0);
        return it.next();
      }
    });
    show("heap iterator remove twice", new Case() {
      Object run() {
        Iterator<Integer> it = heap(3, 1, 2).iterator();
        it.next();
        it.remove();
        it.remove();
        return "removed";
      }
    });
    show("heap iterator past end", new Case() {
      Object run() {
        Iterator<Integer> it = heap(3).iterator();
        it.next();
        return it.next();
      }
    });
    show("heap addAll self", new Case() {
      Object run() {
        PriorityQueue<Integer> p = heap(3, 1, 2);
        return p.addAll(p);
      }
    });
    show("heap addAll null", new Case() {
      Object run() {
        return heap(3, 1, 2).addAll(null);
      }
    });
    show("heap toArray", new Case() {
      Object run() {
        PriorityQueue<Integer> p = heap(5, 3, 1, 4, 2);
        return Arrays.toString(p.toArray(new Integer[7])) + Arrays.toString(p.toArray(new Integer[1]))
            + Arrays.toString(p.toArray());
      }
    });
    show("heap bulk", new Case() {
      Object run() {
        PriorityQueue<Integer> p = heap(8, 3, 12, 1, 9, 2, 7, 14, 6, 0, 11, 5, 13, 4, 10);
        StringBuilder sb = new StringBuilder(p.toString());
        sb.append(' ').append(p.removeAll(Arrays.asList(0, 3, 6, 99))).append(p);
        sb.append(' ').append(p.retainAll(Arrays.asList(1, 2, 4, 5, 7, 9, 10, 12, 13, 14)))
            .append(p);
        sb.append(' ').append(p.removeAll(Arrays.asList(100))).append(p);
        p.clear();
        sb.append(' ').append(p).append(p.size());
        return sb;
      }
    });
    show("bounded", new Case() {
      Object run() {
        Bounded b = new Bounded();
        StringBuilder sb = new StringBuilder();
        sb.append(b.add("a")).append(b.addAll(Arrays.asList("b", "c"))).append(b).append(' ');
        try {
          b.add("d");
        } catch (IllegalStateException e) {
          sb.append(e.getMessage()).append(' ');
        }
        sb.append(b.remove()).append(b.element()).append(' ');
        b.clear();
        sb.append(b).append(' ');
        try {
          b.remove();
        } catch (RuntimeException e) {
          sb.append(e.getClass().getName()).append(' ');
        }
        try {
          b.element();
        } catch (RuntimeException e) {
          sb.append(e.getClass().getName()).append(' ');
        }
        try {
          b.addAll(b);
        } catch (RuntimeException e) {
          sb.append(e.getClass().getName()).append(' ');
        }
        return sb;
      }
    });
  }

  static void dequeScript(long seed, int ops) {
    Random r = new Random(seed);
    ArrayDeque<Integer> d = new ArrayDeque<>(r.nextInt(20));
    Deque<Integer> model = new LinkedList<>();
    for (int step = 0; step < ops; step++) {
      int op = r.nextInt(14);
      int x = r.nextInt(30);
      Object result;
      try {
        switch (op) {
          case 0:
            d.addFirst(x);
            model.addFirst(x);
            result = "";
            break;
          case 1:
          case 2:
            result = d.offerLast(x);
            model.offerLast(x);
            break;
          case 3:
            result = d.pollFirst() + "/" + model.pollFirst();
            break;
          case 4:
            result = d.pollLast() + "/" + model.pollLast();
            break;
          case 5:
            result = d.removeFirstOccurrence(x) + "/" + model.removeFirstOccurrence(x);
            break;
          case 6:
            result = d.removeLastOccurrence(x) + "/" + model.removeLastOccurrence(x);
            break;
          case 7: {
            int mod = 2 + r.nextInt(4);
            boolean down = r.nextBoolean();
            Iterator<Integer> it = down ? d.descendingIterator() : d.iterator();
            Iterator<Integer> mit = down ? model.descendingIterator() : model.iterator();
            StringBuilder sb = new StringBuilder();
            while (it.hasNext()) {
              Integer e = it.next();
              mit.next();
              sb.append(e).append(',');
              if (e % mod == 0) {
                it.remove();
                mit.remove();
              }
            }
            result = sb;
            break;
          }
          case 8:
            result = d.peekFirst() + " " + d.peekLast() + " " + d.contains(x);
            break;
          case 9:
            result = d.removeFirst();
            model.removeFirst();
            break;
          case 10:
            result = d.pop();
            model.pop();
            break;
          case 11:
            if (r.nextInt(6) == 0) {
              d.clear();
              model.clear();
              result = "cleared";
            } else {
              result = d.size();
            }
            break;
          case 12: {
            final int m = 2 + r.nextInt(5);
            result = d.removeIf(new java.util.function.Predicate<Integer>() {
              @Override
              public boolean test(Integer e) {
                return e % m == 1;
              }
            });
            model.removeIf(new java.util.function.Predicate<Integer>() {
              @Override
              public boolean test(Integer e) {
                return e % m == 1;
              }
            });
            break;
          }
          default:
            result = d.getLast();
            break;
        }
      } catch (RuntimeException e) {
        result = e.getClass().getName();
      }
      System.out.println("deque " + step + " op" + op + " " + x + " -> " + result + " | " + d
          + (d.toString().equals(model.toString()) ? "" : " MODEL " + model));
    }
  }

  static void heapScript(long seed, int ops) {
    Random r = new Random(seed);
    PriorityQueue<Integer> p = r.nextBoolean() ? new PriorityQueue<Integer>()
        : new PriorityQueue<Integer>(1 + r.nextInt(5), BY_TENS);
    for (int step = 0; step < ops; step++) {
      int op = r.nextInt(10);
      int x = r.nextInt(60);
      Object result;
      try {
        switch (op) {
          case 0:
          case 1:
          case 2:
            result = p.offer(x);
            break;
          case 3:
            result = p.poll();
            break;
          case 4:
            result = p.remove(x);
            break;
          case 5: {
            int mod = 2 + r.nextInt(5);
            StringBuilder sb = new StringBuilder();
            for (Iterator<Integer> it = p.iterator(); it.hasNext(); ) {
              Integer e = it.next();
              sb.append(e).append(',');
              if (e % mod == 0) {
                it.remove();
              }
            }
            result = sb;
            break;
          }
          case 6:
            result = p.peek() + " " + p.contains(x) + " " + p.size();
            break;
          case 7: {
            List<Integer> more = new ArrayList<>();
            for (int i = r.nextInt(6); i > 0; i--) {
              more.add(r.nextInt(60));
            }
            result = p.addAll(more);
            break;
          }
          case 8:
            if (r.nextInt(5) == 0) {
              result = new PriorityQueue<>(p) + " " + new PriorityQueue<>(new ArrayList<>(p));
            } else {
              result = p.removeAll(Arrays.asList(x, x + 1, x + 2));
            }
            break;
          default:
            result = p.element();
        }
      } catch (RuntimeException e) {
        result = e.getClass().getName();
      }
      System.out.println("heap " + step + " op" + op + " " + x + " -> " + result + " | " + p);
    }
    StringBuilder sb = new StringBuilder();
    while (!p.isEmpty()) {
      sb.append(p.poll()).append(' ');
    }
    System.out.println("heap drained " + sb);
  }

  public static void main(String[] args) {
    int seeds = args.length > 0 ? Integer.parseInt(args[0]) : 3;
    int ops = args.length > 1 ? Integer.parseInt(args[1]) : 1500;
    table();
    for (int s = 0; s < seeds; s++) {
      dequeScript(3L + s * 104729L, ops);
      heapScript(11L + s * 15485863L, ops);
    }
  }
}
