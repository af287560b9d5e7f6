import java.lang.management.MemoryUsage;

/**
 * java.lang.management.MemoryUsage as the memory pools report it: the four figures, the text
 * form, and the constructor's checks in their order (init and max may be -1, undefined; used
 * and committed never negative; used at most committed; committed at most a defined max).
 */
public class MemoryUsages {
  static void show(long init, long used, long committed, long max) {
    try {
      MemoryUsage u = new MemoryUsage(init, used, committed, max);
      System.out.println(u.getInit() + " " + u.getUsed() + " " + u.getCommitted() + " "
          + u.getMax() + ": " + u);
    } catch (IllegalArgumentException e) {
      System.out.println(e.getClass().getName() + ": " + e.getMessage());
    }
  }

  public static void main(String[] args) {
    long[][] cases = {
        {0, 0, 0, 0}, {-1, 0, 0, -1}, {1024, 512, 2048, 4096}, {2047, 1023, 1025, -1},
        {16L << 20, 3L << 20, 8L << 20, 16L << 20}, {Long.MAX_VALUE, 1, 1, Long.MAX_VALUE},
        {-2, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -2}, {0, 5, 4, 10},
        {0, 4, 11, 10}, {0, 4, 10, 10}, {-1, 0, 100, -1}, {Long.MIN_VALUE, 0, 0, 0},
        {-2, -1, -1, -2}, {0, -1, -1, -2}, {0, 0, -1, -2}, {0, 9, 8, -2}, {0, 9, 8, 7},
        {-1, 0, 0, Long.MIN_VALUE}, {-1025, 0, 0, 0}, {0, 1023, 1024, 1025},
        {0, -1, -1, 0}, {0, 5, -1, 0}, {0, -1, 5, -2},
    };
    for (long[] c : cases) {
      show(c[0], c[1], c[2], c[3]);
    }
  }
}
