import java.util.ArrayList;
import java.util.LinkedList;
import java.util.List;

/**
 * Threads: synchronized counters, wait/notify hand-over, join, sleep interrupted, interrupt
 * status, names and priorities, and a second thread's uncaught exception (on standard error)
 * while main goes on.
 */
public class Threads {
  static int counter;
  static int lockedCounter;
  static final Object lock = new Object();

  static synchronized void bump() {
    counter++;
  }

  static class Queue {
    private final LinkedList<Integer> items = new LinkedList<Integer>();
    private boolean closed;

    synchronized void put(int item) throws InterruptedException {
      while (items.size() >= 3) {
        wait();
      }
      items.add(item);
      notifyAll();
    }

    synchronized void close() {
      closed = true;
      notifyAll();
    }

    synchronized Integer take() throws InterruptedException {
      while (items.isEmpty() && !closed) {
        wait();
      }
      Integer item = items.isEmpty() ? null : items.removeFirst();
      notifyAll();
      return item;
    }
  }

  public static void main(String[] args) throws Exception {
    Thread main = Thread.currentThread();
    System.out.println(main.getName() + " " + main.getPriority() + " " + main.isDaemon() + " "
        + main.isAlive() + " " + main.getThreadGroup().getName());
    List<Thread> workers = new ArrayList<Thread>();
    for (int t = 0; t < 4; t++) {
      Thread worker = new Thread(new Runnable() {
        @Override
        public void run() {
          for (int i = 0; i < 10000; i++) {
            bump();
            synchronized (lock) {
              lockedCounter++;
            }
          }
        }
      }, "counter-" + t);
      workers.add(worker);
      worker.start();
    }
    for (Thread worker : workers) {
      worker.join();
      System.out.print(worker.getName() + " alive " + worker.isAlive() + "; ");
    }
    System.out.println("counters " + counter + " " + lockedCounter);

    final Queue queue = new Queue();
    final long[] consumed = new long[2];
    Thread consumer = new Thread("consumer") {
      @Override
      public void run() {
        try {
          Integer item;
          while ((item = queue.take()) != null) {
            consumed[0] += item;
            consumed[1]++;
          }
        } catch (InterruptedException e) {
          consumed[1] = -1;
        }
      }
    };
    consumer.start();
    for (int i = 1; i <= 1000; i++) {
      queue.put(i);
    }
    queue.close();
    consumer.join();
    System.out.println("consumed " + consumed[1] + " items, sum " + consumed[0]);

    final Object gate = new Object();
    final boolean[] woken = new boolean[1];
    Thread sleeper = new Thread("sleeper") {
      @Override
      public void run() {
        try {
          synchronized (gate) {
            gate.notify();
          }
          Thread.sleep(60000);
          woken[0] = false;
        } catch (InterruptedException e) {
          woken[0] = !Thread.currentThread().isInterrupted();
        }
      }
    };
    synchronized (gate) {
      sleeper.start();
      gate.wait();
    }
    sleeper.interrupt();
    sleeper.join(60000);
    System.out.println("sleep interrupted " + woken[0] + ", status cleared, alive "
        + sleeper.isAlive());
    Thread.currentThread().interrupt();
    System.out.println("interrupted " + Thread.interrupted() + " then " + Thread.interrupted());
    Thread.currentThread().interrupt();
    try {
      Thread.sleep(10);
      System.out.println("slept");
    } catch (InterruptedException e) {
      System.out.println("sleep with a pending interrupt: InterruptedException");
    }
    try {
      lock.wait();
    } catch (IllegalMonitorStateException e) {
      System.out.println("wait without the monitor: IllegalMonitorStateException");
    }
    Thread failing = new Thread("worker") {
      @Override
      public void run() {
        explode(3);
      }

      void explode(int n) {
        if (n == 0) {
          throw new IllegalStateException("from worker");
        }
        explode(n - 1);
      }
    };
    failing.start();
    failing.join();
    System.out.println("worker ended, alive " + failing.isAlive() + "; main goes on");
    Thread unstarted = new Thread("never");
    unstarted.join();
    System.out.println("join of an unstarted thread returns, state alive " + unstarted.isAlive());
    try {
      failing.start();
    } catch (IllegalThreadStateException e) {
      System.out.println("second start: IllegalThreadStateException");
    }
  }
}
