import java.util.ArrayList;
import java.util.List;

/**
 * Eight threads allocate at once: each builds and drops linked chains and arrays, keeps a
 * small set alive, and checks its own data at the end; the totals do not depend on timing.
 */
public class ParallelAlloc {
  static final class Cell {
    final long value;
    final Cell next;

    Cell(long value, Cell next) {
      this.value = value;
      this.next = next;
    }
  }

  public static void main(String[] args) throws InterruptedException {
    final int threads = 8;
    final long[] sums = new long[threads];
    final boolean[] intact = new boolean[threads];
    List<Thread> workers = new ArrayList<Thread>();
    for (int t = 0; t < threads; t++) {
      final int id = t;
      Thread worker = new Thread("alloc-" + t) {
        @Override
        public void run() {
          Cell kept = null;
          long sum = 0;
          for (int round = 0; round < 400; round++) {
            Cell chain = null;
            for (int i = 0; i < 1000; i++) {
              chain = new Cell(i + id, chain);
            }
            long[] block = new long[256 + round % 64];
            block[block.length - 1] = round;
            for (Cell c = chain; c != null; c = c.next) {
              sum += c.value;
            }
            sum += block[block.length - 1];
            if (round % 40 == 0) {
              kept = new Cell(round, kept);
            }
          }
          boolean ok = true;
          int expected = 360;
          for (Cell c = kept; c != null; c = c.next, expected -= 40) {
            ok &= c.value == expected;
          }
          sums[id] = sum;
          intact[id] = ok && expected == -40;
        }
      };
      workers.add(worker);
    }
    for (Thread worker : workers) {
      worker.start();
    }
    for (Thread worker : workers) {
      worker.join();
    }
    for (int t = 0; t < threads; t++) {
      System.out.println("thread " + t + " sum " + sums[t] + " intact " + intact[t]);
    }
  }
}
