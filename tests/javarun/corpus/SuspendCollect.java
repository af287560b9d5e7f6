import java.util.ArrayList;
import java.util.List;

/**
 * SuspendCollect: a worker allocates without pause while main suspends it, collects, sleeps and
 * resumes it, again and again (the count is the first argument, 100 by default). The worker is
 * often stopped inside the allocator's refill; the collection must not wait for it.
 */
public class SuspendCollect {
  static volatile boolean done;
  static volatile long rounds;

  static class Allocator extends Thread {
    @Override
    public void run() {
      List<Object> keep = new ArrayList<Object>();
      while (!done) {
        keep.add(new byte[64 + (int) (rounds & 255)]);
        keep.add(new StringBuilder("w").append(rounds).toString());
        if (keep.size() > 2000) keep = new ArrayList<Object>();
        rounds++;
      }
    }
  }

  @SuppressWarnings("deprecation")
  public static void main(String[] args) throws Exception {
    int cycles = args.length > 0 ? Integer.parseInt(args[0]) : 100;
    Allocator worker = new Allocator();
    worker.start();
    while (rounds == 0) Thread.sleep(1);
    for (int i = 0; i < cycles; i++) {
      worker.suspend();
      System.gc();
      Thread.sleep(1);
      worker.resume();
    }
    long before = rounds;
    while (rounds == before) Thread.sleep(1);
    done = true;
    worker.join();
    System.out.println("cycles " + cycles + " done, the worker ran after the last resume");
  }
}
