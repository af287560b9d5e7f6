import java.lang.ref.WeakReference;
import java.util.function.Supplier;

/**
 * ThreadLocal and InheritableThreadLocal: initial values (once per thread, again after a
 * remove), withInitial, many variables in one thread (the table grows, removals keep the
 * others), many threads each seeing only its own values, inheritance through childValue at
 * creation only (grandchildren too, a value removed before the child starts not inherited),
 * and a finished thread's values released although its Thread object is still held.
 */
public class ThreadLocals {
  static int initialCalls;

  static final ThreadLocal<Integer> counted = new ThreadLocal<Integer>() {
    @Override
    protected Integer initialValue() {
      synchronized (ThreadLocals.class) {
        return ++initialCalls * 100;
      }
    }
  };

  static final InheritableThreadLocal<String> inherited = new InheritableThreadLocal<String>() {
    @Override
    protected String childValue(String parentValue) {
      return parentValue == null ? "none" : parentValue + "/child";
    }
  };

  static final ThreadLocal<String> plain = new ThreadLocal<String>();

  static void basics() {
    System.out.println("first get " + counted.get() + " again " + counted.get());
    counted.set(7);
    System.out.println("after set " + counted.get());
    counted.remove();
    System.out.println("after remove " + counted.get() + " calls " + initialCalls);
    counted.set(null);
    System.out.println("set null " + counted.get() + " calls " + initialCalls);
    counted.remove();
    counted.remove();
    System.out.println("removed twice " + counted.get() + " calls " + initialCalls);
    System.out.println("plain initial " + plain.get());

    ThreadLocal<StringBuilder> supplied = ThreadLocal.withInitial(new Supplier<StringBuilder>() {
      @Override
      public StringBuilder get() {
        return new StringBuilder("fresh");
      }
    });
    supplied.get().append("+1");
    System.out.println("withInitial " + supplied.get());
    supplied.remove();
    System.out.println("withInitial after remove " + supplied.get());
    try {
      ThreadLocal.withInitial(null);
      System.out.println("withInitial(null) accepted");
    } catch (NullPointerException e) {
      System.out.println("withInitial(null): NullPointerException");
    }
  }

  static void manyVariables() {
    ThreadLocal<?>[] vars = new ThreadLocal<?>[1000];
    for (int i = 0; i < vars.length; i++) {
      ThreadLocal<Integer> v = new ThreadLocal<Integer>();
      v.set(i * 3);
      vars[i] = v;
    }
    for (int i = 0; i < vars.length; i += 2) {
      vars[i].remove();
    }
    long sum = 0;
    int nulls = 0;
    for (ThreadLocal<?> v : vars) {
      Object value = v.get();
      if (value == null) {
        nulls++;
      } else {
        sum += (Integer) value;
      }
    }
    System.out.println("1000 variables: " + nulls + " removed, sum of the others " + sum);
  }

  static void manyThreads() throws InterruptedException {
    final ThreadLocal<Long> shared = new ThreadLocal<Long>();
    final ThreadLocal<?>[] vars = new ThreadLocal<?>[40];
    for (int i = 0; i < vars.length; i++) {
      vars[i] = new ThreadLocal<Integer>();
    }
    final long[] results = new long[24];
    Thread[] threads = new Thread[results.length];
    for (int n = 0; n < threads.length; n++) {
      final int id = n;
      threads[n] = new Thread(new Runnable() {
        @Override
        @SuppressWarnings("unchecked")
        public void run() {
          long total = 0;
          for (int round = 0; round < 200; round++) {
            shared.set((long) id * 1000 + round);
            for (int i = 0; i < vars.length; i++) {
              ((ThreadLocal<Integer>) vars[i]).set(id + i + round);
            }
            Thread.yield();
            if (shared.get() != (long) id * 1000 + round) {
              total = -1000000;
            }
            for (int i = 0; i < vars.length; i++) {
              total += (Integer) vars[i].get() - round;
            }
            if (round % 7 == 0) {
              vars[round % vars.length].remove();
              if (vars[round % vars.length].get() != null) {
                total = -2000000;
              }
            }
          }
          results[id] = total;
        }
      });
    }
    for (Thread t : threads) {
      t.start();
    }
    for (Thread t : threads) {
      t.join();
    }
    StringBuilder line = new StringBuilder("24 threads:");
    for (long r : results) {
      line.append(' ').append(r);
    }
    System.out.println(line);
    System.out.println("main's shared value " + shared.get());
  }

  static void inheritance() throws InterruptedException {
    final StringBuilder log = new StringBuilder();
    System.out.println("parent without a value: " + inherited.get());
    inherited.set("root");
    plain.set("main only");
    Thread child = new Thread(new Runnable() {
      @Override
      public void run() {
        synchronized (log) {
          log.append("child sees ").append(inherited.get()).append(", plain ")
              .append(plain.get()).append('\n');
        }
        inherited.set("changed by child");
        Thread grandchild = new Thread(new Runnable() {
          @Override
          public void run() {
            synchronized (log) {
              log.append("grandchild sees ").append(inherited.get()).append('\n');
            }
          }
        });
        grandchild.start();
        try {
          grandchild.join();
        } catch (InterruptedException e) {
          throw new RuntimeException(e);
        }
      }
    });
    // Changed after the child's creation, before its start: the child keeps the copy.
    inherited.set("root, later");
    child.start();
    child.join();
    System.out.print(log);
    System.out.println("parent still sees " + inherited.get());

    inherited.remove();
    log.setLength(0);
    Thread afterRemove = new Thread(new Runnable() {
      @Override
      public void run() {
        synchronized (log) {
          log.append("after remove, child sees ").append(inherited.get()).append('\n');
        }
      }
    });
    afterRemove.start();
    afterRemove.join();
    System.out.print(log);
  }

  static void released() throws InterruptedException {
    final ThreadLocal<Object> holder = new ThreadLocal<Object>();
    final WeakReference<?>[] ref = new WeakReference<?>[1];
    Thread t = new Thread(new Runnable() {
      @Override
      public void run() {
        Object value = new byte[1 << 16];
        ref[0] = new WeakReference<Object>(value);
        holder.set(value);
      }
    });
    t.start();
    t.join();
    boolean cleared = false;
    for (int i = 0; i < 50 && !cleared; i++) {
      System.gc();
      cleared = ref[0].get() == null;
      if (!cleared) {
        Thread.sleep(20);
      }
    }
    System.out.println("a finished thread's value released: " + cleared + " (thread held: "
        + (t.getState() == Thread.State.TERMINATED) + ")");
  }

  public static void main(String[] args) throws InterruptedException {
    basics();
    manyVariables();
    manyThreads();
    inheritance();
    released();
  }
}
