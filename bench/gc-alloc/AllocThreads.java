/**
 * Many allocating threads: each of N threads makes 2,000 short strings and bumps a counter under
 * one monitor. Prints the count, which must be N * 2000.
 */
public class AllocThreads {
  private static final Object LOCK = new Object();
  private static long counter;

  public static void main(String[] args) throws InterruptedException {
    int n = Integer.parseInt(args[0]);
    Thread[] threads = new Thread[n];
    for (int t = 0; t < n; t++) {
      final int id = t;
      threads[t] = new Thread(new Runnable() {
        public void run() {
          int length = 0;
          for (int i = 0; i < 2000; i++) {
            String s = "t" + id + ":" + i;
            length += s.length();
            synchronized (LOCK) {
              counter++;
            }
          }
          if (length == 0) {
            throw new IllegalStateException();
          }
        }
      });
    }
    for (Thread t : threads) {
      t.start();
    }
    for (Thread t : threads) {
      t.join();
    }
    System.out.println(counter);
  }
}
