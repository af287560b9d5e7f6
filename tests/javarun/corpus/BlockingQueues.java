import java.util.ArrayList;
import java.util.Collections;
import java.util.Comparator;
import java.util.Iterator;
import java.util.List;
import java.util.Random;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingDeque;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.DelayQueue;
import java.util.concurrent.Delayed;
import java.util.concurrent.LinkedBlockingDeque;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.LinkedTransferQueue;
import java.util.concurrent.PriorityBlockingQueue;
import java.util.concurrent.SynchronousQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TransferQueue;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Every BlockingQueue: tables of their methods on one thread (capacities, full and empty
 * answers, texts, iteration orders, drains), hand-offs and interrupts of blocked calls that must
 * lose no element, then producers and consumers (THREADS of each, OPS elements per producer;
 * arguments, 4 and 2000 by default) ending in poison pills, with counts and checksums, under a
 * watchdog that fails the run when nothing moves for 30 s.
 */
public class BlockingQueues {
  static final AtomicLong PROGRESS = new AtomicLong();

  interface Step {
    Object run() throws Exception;
  }

  static String plain(Object o) {
    return String.valueOf(o).replaceAll("@[0-9a-f]+", "@");
  }

  static void show(String what, Step s) {
    try {
      System.out.println(what + " = " + plain(s.run()));
    } catch (Throwable e) {
      System.out.println(what + " threw " + e.getClass().getName() + ": " + e.getMessage());
    }
  }

  interface Check {
    boolean holds() throws Exception;
  }

  static void until(Check c) throws Exception {
    while (!c.holds()) {
      Thread.sleep(1);
    }
  }

  /** An element due at a fixed distance from a common base: those before it are expired. */
  static final class Due implements Delayed {
    static final long BASE = System.nanoTime();
    final int value;
    final long at;

    Due(int value, long offsetNanos) {
      this.value = value;
      this.at = BASE + offsetNanos;
    }

    public long getDelay(TimeUnit unit) {
      return unit.convert(at - System.nanoTime(), TimeUnit.NANOSECONDS);
    }

    public int compareTo(Delayed o) {
      Due d = (Due) o;
      return at < d.at ? -1 : at > d.at ? 1 : 0;
    }

    @Override
    public String toString() {
      return "D" + value;
    }
  }

  static final String[] KINDS = {"ArrayBlockingQueue", "ArrayBlockingQueue(fair)",
      "LinkedBlockingQueue(3)", "LinkedBlockingQueue", "LinkedBlockingDeque(3)",
      "PriorityBlockingQueue", "LinkedTransferQueue", "SynchronousQueue",
      "SynchronousQueue(fair)", "DelayQueue"};

  @SuppressWarnings({"unchecked", "rawtypes"})
  static BlockingQueue<Object> make(String kind) {
    switch (kind) {
      case "ArrayBlockingQueue":
        return new ArrayBlockingQueue<Object>(3);
      case "ArrayBlockingQueue(fair)":
        return new ArrayBlockingQueue<Object>(3, true);
      case "LinkedBlockingQueue(3)":
        return new LinkedBlockingQueue<Object>(3);
      case "LinkedBlockingQueue":
        return new LinkedBlockingQueue<Object>();
      case "LinkedBlockingDeque(3)":
        return new LinkedBlockingDeque<Object>(3);
      case "PriorityBlockingQueue":
        return new PriorityBlockingQueue<Object>();
      case "LinkedTransferQueue":
        return new LinkedTransferQueue<Object>();
      case "SynchronousQueue":
        return new SynchronousQueue<Object>();
      case "SynchronousQueue(fair)":
        return new SynchronousQueue<Object>(true);
      default:
        return (BlockingQueue) new DelayQueue();
    }
  }

  static Object element(String kind, int v) {
    return kind.equals("DelayQueue") ? new Due(v, -1000000000L + v) : (Object) Integer.valueOf(v);
  }

  static void table(final String kind) throws Exception {
    final BlockingQueue<Object> q = make(kind);
    String n = kind + ": ";
    StringBuilder b = new StringBuilder(n);
    b.append("empty ").append(q).append(' ').append(q.size()).append(' ').append(q.isEmpty())
        .append(' ').append(q.peek()).append(' ').append(q.poll()).append(' ')
        .append(q.poll(1, TimeUnit.MILLISECONDS)).append(' ')
        .append(q.remainingCapacity() == Integer.MAX_VALUE ? "unbounded"
            : "" + q.remainingCapacity());
    System.out.println(b);
    b = new StringBuilder(n + "offers");
    for (int v : new int[] {5, 3, 8, 1}) {
      b.append(' ').append(q.offer(element(kind, v)));
    }
    b.append(" timed ").append(q.offer(element(kind, 9), 1, TimeUnit.MILLISECONDS));
    System.out.println(b + " -> " + q + " size " + q.size() + " peek " + q.peek()
        + " remaining " + (q.remainingCapacity() == Integer.MAX_VALUE ? "unbounded"
            : "" + q.remainingCapacity()));
    show(n + "add", new Step() {
      public Object run() {
        return q.add(element(kind, 7));
      }
    });
    show(n + "add null", new Step() {
      public Object run() {
        return q.add(null);
      }
    });
    show(n + "offer null", new Step() {
      public Object run() {
        return q.offer(null);
      }
    });
    show(n + "drain to itself", new Step() {
      public Object run() {
        return q.drainTo(q);
      }
    });
    Object first = q.peek();
    System.out.println(n + "contains " + q.contains(first) + " " + q.contains("x") + " "
        + q.contains(null) + " remove " + q.remove(first) + " " + q.remove(first) + " "
        + q.remove(null) + " -> " + q);
    b = new StringBuilder(n + "iterator");
    for (Iterator<Object> it = q.iterator(); it.hasNext();) {
      Object o = it.next();
      b.append(' ').append(o);
      if (o.toString().contains("8")) {
        it.remove();
        b.append("(removed)");
      }
    }
    System.out.println(b + " -> " + q + " toArray " + q.toArray().length + " "
        + q.toArray(new Object[6]).length + " spliterator "
        + q.spliterator().estimateSize());
    List<Object> sink = new ArrayList<Object>();
    System.out.println(n + "drain 1 " + q.drainTo(sink, 1) + " all " + q.drainTo(sink) + " "
        + sink + " -> " + q + " drain 0 " + q.drainTo(sink, 0));
    q.offer(element(kind, 2));
    q.clear();
    System.out.println(n + "cleared " + q + " " + q.size());
  }

  static void extras() throws Exception {
    show("ArrayBlockingQueue(0)", new Step() {
      public Object run() {
        return new ArrayBlockingQueue<Integer>(0);
      }
    });
    show("ArrayBlockingQueue(2, c of 3)", new Step() {
      public Object run() {
        return new ArrayBlockingQueue<Integer>(2, false, java.util.Arrays.asList(1, 2, 3));
      }
    });
    show("ArrayBlockingQueue(3, c of 2)", new Step() {
      public Object run() {
        return new ArrayBlockingQueue<Integer>(3, true, java.util.Arrays.asList(1, 2));
      }
    });
    show("LinkedBlockingQueue(0)", new Step() {
      public Object run() {
        return new LinkedBlockingQueue<Integer>(0);
      }
    });
    show("LinkedBlockingQueue(c)", new Step() {
      public Object run() {
        return new LinkedBlockingQueue<Integer>(java.util.Arrays.asList(4, 5, 6));
      }
    });
    show("LinkedBlockingDeque(c with null)", new Step() {
      public Object run() {
        return new LinkedBlockingDeque<Integer>(java.util.Arrays.asList(4, null));
      }
    });
    show("PriorityBlockingQueue(0)", new Step() {
      public Object run() {
        return new PriorityBlockingQueue<Integer>(0);
      }
    });
    final LinkedBlockingDeque<Integer> d = new LinkedBlockingDeque<Integer>(4);
    d.addFirst(1);
    d.addLast(2);
    d.offerFirst(0);
    d.push(-1);
    System.out.println("deque " + d + " " + d.offerLast(9) + " " + d.offerFirst(9) + " "
        + d.peekFirst() + " " + d.peekLast() + " " + d.getFirst() + " " + d.getLast());
    show("deque addFirst full", new Step() {
      public Object run() {
        d.addFirst(5);
        return d;
      }
    });
    show("deque push full", new Step() {
      public Object run() {
        d.push(5);
        return d;
      }
    });
    StringBuilder b = new StringBuilder("deque descending");
    for (Iterator<Integer> it = d.descendingIterator(); it.hasNext();) {
      b.append(' ').append(it.next());
    }
    System.out.println(b + " pop " + d.pop() + " pollLast " + d.pollLast() + " takeLast "
        + d.takeLast() + " takeFirst " + d.takeFirst() + " -> " + d + " "
        + d.pollFirst(1, TimeUnit.MILLISECONDS) + " " + d.pollLast(1, TimeUnit.MILLISECONDS));
    show("deque removeFirst empty", new Step() {
      public Object run() {
        return d.removeFirst();
      }
    });
    show("deque getLast empty", new Step() {
      public Object run() {
        return d.getLast();
      }
    });
    show("deque element empty", new Step() {
      public Object run() {
        return d.element();
      }
    });
    for (int v : new int[] {1, 2, 1, 3}) {
      d.putLast(v);
    }
    System.out.println("deque occurrences " + d.removeLastOccurrence(1) + " " + d + " "
        + d.removeFirstOccurrence(1) + " " + d + " " + d.removeFirstOccurrence(7) + " "
        + d.offerFirst(0, 1, TimeUnit.MILLISECONDS) + " " + d.offerLast(4, 1, TimeUnit.MILLISECONDS)
        + " " + d + " " + d.offerLast(5, 1, TimeUnit.MILLISECONDS));
    // PriorityQueue's heap order, with and without a comparator, and from collections.
    Random r = new Random(45);
    PriorityBlockingQueue<Integer> p = new PriorityBlockingQueue<Integer>();
    PriorityBlockingQueue<Integer> rev =
        new PriorityBlockingQueue<Integer>(3, Collections.<Integer>reverseOrder());
    List<Integer> values = new ArrayList<Integer>();
    for (int i = 0; i < 20; i++) {
      int v = r.nextInt(50);
      values.add(v);
      p.add(v);
      rev.put(v);
    }
    System.out.println("heap " + p + " reversed " + rev + " comparator " + p.comparator() + " "
        + (rev.comparator() == Collections.reverseOrder()));
    p.remove(values.get(3));
    rev.remove(values.get(7));
    System.out.println("heap after remove " + p + " reversed " + rev);
    System.out.println("heap copies " + new PriorityBlockingQueue<Integer>(values) + " "
        + new PriorityBlockingQueue<Integer>(rev) + " "
        + new PriorityBlockingQueue<Integer>(new java.util.TreeSet<Integer>(values)));
    b = new StringBuilder("heap polls");
    while (!p.isEmpty()) {
      b.append(' ').append(p.take());
    }
    System.out.println(b);
    // DelayQueue hands out only what is due.
    DelayQueue<Due> dq = new DelayQueue<Due>();
    dq.add(new Due(1, -3000000000L));
    dq.add(new Due(2, 3600000000000L));
    dq.add(new Due(3, -2000000000L));
    List<Due> got = new ArrayList<Due>();
    System.out.println("delay " + dq.size() + " peek " + dq.peek() + " drain " + dq.drainTo(got)
        + " " + got + " poll " + dq.poll() + " peek " + dq.peek() + " size " + dq.size()
        + " timed " + dq.poll(2, TimeUnit.MILLISECONDS) + " " + dq);
    // SynchronousQueue looks empty whatever happens.
    SynchronousQueue<Integer> sq = new SynchronousQueue<Integer>();
    Integer[] holder = {7, 8};
    System.out.println("synchronous " + sq.toArray(holder)[0] + " " + holder[1] + " "
        + sq.containsAll(Collections.emptyList()) + " " + sq.containsAll(values) + " "
        + sq.removeAll(values) + " " + sq.retainAll(values) + " " + sq.iterator().hasNext());
    LinkedTransferQueue<Integer> tq = new LinkedTransferQueue<Integer>(values.subList(0, 4));
    System.out.println("transfer " + tq + " " + tq.tryTransfer(5) + " "
        + tq.tryTransfer(6, 2, TimeUnit.MILLISECONDS) + " " + tq + " " + tq.hasWaitingConsumer()
        + " " + tq.getWaitingConsumerCount());
  }

  static final class Taker extends Thread {
    final BlockingQueue<Object> q;
    volatile String outcome = "";

    Taker(String name, BlockingQueue<Object> q) {
      super(name);
      this.q = q;
    }

    @Override
    public void run() {
      try {
        outcome = "took " + q.take();
      } catch (InterruptedException e) {
        outcome = "interrupted";
      }
    }
  }

  static void handOffs() throws Exception {
    for (boolean fair : new boolean[] {false, true}) {
      final SynchronousQueue<Object> sq = new SynchronousQueue<Object>(fair);
      final List<Object> received = Collections.synchronizedList(new ArrayList<Object>());
      Thread consumer = new Thread() {
        public void run() {
          try {
            for (int i = 0; i < 5; i++) {
              received.add(sq.take());
            }
            received.add(sq.poll(10, TimeUnit.SECONDS));
          } catch (InterruptedException e) {
            received.add("interrupted");
          }
        }
      };
      consumer.start();
      for (int i = 0; i < 5; i++) {
        sq.put(i);
      }
      boolean offered;
      do {
        offered = sq.offer("last", 10, TimeUnit.MILLISECONDS);
      } while (!offered);
      consumer.join();
      System.out.println("synchronous " + (fair ? "fair" : "unfair") + " " + received + " "
          + sq.offer(1) + " " + sq.poll() + " " + sq.offer(1, 2, TimeUnit.MILLISECONDS) + " "
          + sq.poll(2, TimeUnit.MILLISECONDS));
    }
    final LinkedTransferQueue<Object> tq = new LinkedTransferQueue<Object>();
    final Taker t = new Taker("transfer-taker", tq);
    t.start();
    until(new Check() {
      public boolean holds() {
        return tq.hasWaitingConsumer();
      }
    });
    System.out.println("waiting consumers " + tq.getWaitingConsumerCount() + " tryTransfer "
        + tq.tryTransfer("handed"));
    t.join();
    System.out.println(t.outcome + " " + tq);
    Thread transferrer = new Thread() {
      public void run() {
        try {
          tq.transfer("transferred");
        } catch (InterruptedException e) {
          System.out.println("transfer interrupted");
        }
      }
    };
    transferrer.start();
    until(new Check() {
      public boolean holds() {
        return !tq.isEmpty();
      }
    });
    System.out.println("transfer waits in the queue " + tq + " take " + tq.take());
    transferrer.join();
    Thread cancelled = new Thread() {
      public void run() {
        try {
          tq.transfer("withdrawn");
        } catch (InterruptedException e) {
          System.out.println("transfer interrupted, queue " + tq);
        }
      }
    };
    cancelled.start();
    until(new Check() {
      public boolean holds() {
        return !tq.isEmpty();
      }
    });
    cancelled.interrupt();
    cancelled.join();
    // An interrupted blocking call loses no element: those given later are all there.
    for (final String kind : KINDS) {
      final BlockingQueue<Object> q = make(kind);
      Taker blocked = new Taker("blocked", q);
      blocked.start();
      Thread.sleep(5);
      blocked.interrupt();
      blocked.join();
      String after;
      if (q instanceof SynchronousQueue) {
        after = String.valueOf(q.offer(element(kind, 1)));
      } else {
        q.offer(element(kind, 1));
        q.offer(element(kind, 2));
        after = q + " " + q.size();
      }
      String full = "";
      if (q.remainingCapacity() == 1) {
        q.offer(element(kind, 3));
        Thread putter = new Thread() {
          public void run() {
            try {
              q.put(element(kind, 4));
              System.out.println("put went through");
            } catch (InterruptedException e) {
              // Expected: the queue stays full.
            }
          }
        };
        putter.start();
        Thread.sleep(5);
        putter.interrupt();
        putter.join();
        full = " put interrupted, queue " + q;
      }
      System.out.println(kind + " take " + blocked.outcome + ", then " + after + full);
    }
  }

  static final Object PILL = new Object() {
    @Override
    public String toString() {
      return "pill";
    }
  };

  /** Producers put 1..ops each, consumers sum what they take until they take a pill. */
  static void race(final String kind, int threads, final int ops) throws Exception {
    final BlockingQueue<Object> q = make(kind);
    final boolean delayed = q instanceof DelayQueue;
    // A pill comes after every element: a due time after theirs, the largest value of all.
    final Object pill = delayed ? new Due(-1, 0L)
        : q instanceof PriorityBlockingQueue ? Integer.valueOf(Integer.MAX_VALUE) : PILL;
    final AtomicLong sum = new AtomicLong();
    final AtomicLong count = new AtomicLong();
    Thread[] producers = new Thread[threads];
    Thread[] consumers = new Thread[threads];
    for (int i = 0; i < threads; i++) {
      final int me = i;
      producers[i] = new Thread() {
        public void run() {
          try {
            for (int k = 1; k <= ops; k++) {
              Object e = delayed ? new Due(k, -1000000000L) : Integer.valueOf(k);
              switch ((me + k) % 3) {
                case 0:
                  q.put(e);
                  break;
                case 1:
                  while (!q.offer(e, 1, TimeUnit.MILLISECONDS)) {
                  }
                  break;
                default:
                  if (q instanceof TransferQueue) {
                    ((TransferQueue<Object>) q).transfer(e);
                  } else if (q instanceof BlockingDeque) {
                    ((BlockingDeque<Object>) q).putLast(e);
                  } else {
                    q.put(e);
                  }
              }
              PROGRESS.incrementAndGet();
            }
          } catch (InterruptedException e) {
            System.out.println("producer interrupted");
          }
        }
      };
      consumers[i] = new Thread() {
        public void run() {
          try {
            for (int k = 0;; k++) {
              Object e = (k % 2 == 0) ? q.take() : q.poll(1, TimeUnit.SECONDS);
              if (e == null) {
                continue;
              }
              if (e == pill) {
                return;
              }
              sum.addAndGet(delayed ? ((Due) e).value : (Integer) e);
              count.incrementAndGet();
            }
          } catch (InterruptedException e) {
            System.out.println("consumer interrupted");
          }
        }
      };
    }
    for (int i = 0; i < threads; i++) {
      producers[i].start();
      consumers[i].start();
    }
    for (Thread t : producers) {
      t.join();
    }
    for (int i = 0; i < threads; i++) {
      q.put(pill);
    }
    for (Thread t : consumers) {
      t.join();
    }
    long expected = (long) threads * ops * (ops + 1) / 2;
    System.out.println("race " + kind + ": count " + count.get() + "/" + (long) threads * ops
        + " checksum " + (sum.get() == expected) + " left " + q.size());
  }

  public static void main(String[] args) throws Exception {
    Thread watchdog = new Thread("watchdog") {
      public void run() {
        long last = -1;
        long still = 0;
        for (;;) {
          try {
            Thread.sleep(1000);
          } catch (InterruptedException e) {
            return;
          }
          long now = PROGRESS.get();
          still = now == last ? still + 1 : 0;
          last = now;
          if (still >= 30) {
            System.out.println("no progress for 30 s: deadlock");
            System.exit(3);
          }
        }
      }
    };
    watchdog.setDaemon(true);
    watchdog.start();
    int threads = args.length > 0 ? Integer.parseInt(args[0]) : 4;
    int ops = args.length > 1 ? Integer.parseInt(args[1]) : 2000;
    if (args.length == 0) {
      for (String kind : KINDS) {
        table(kind);
        PROGRESS.incrementAndGet();
      }
      extras();
      PROGRESS.incrementAndGet();
      handOffs();
      PROGRESS.incrementAndGet();
    }
    for (String kind : KINDS) {
      race(kind, threads, ops);
    }
  }
}
