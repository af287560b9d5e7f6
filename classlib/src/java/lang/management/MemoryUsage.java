package java.lang.management;

/**
 * The usage of a memory pool or of the heap, in bytes: the initial size, the bytes in use, the
 * bytes committed and the largest size, of which the initial and the largest may be -1
 * (undefined). The collector makes them from its pools' records.
 */
public class MemoryUsage {
  private final long init;
  private final long used;
  private final long committed;
  private final long max;

  public MemoryUsage(long init, long used, long committed, long max) {
    if (init < -1) {
      throw new IllegalArgumentException("init parameter = " + init + " is negative but not -1.");
    }
    if (max < -1) {
      throw new IllegalArgumentException("max parameter = " + max + " is negative but not -1.");
    }
    if (used < 0) {
      throw new IllegalArgumentException("used parameter = " + used + " is negative.");
    }
    if (committed < 0) {
      throw new IllegalArgumentException("committed parameter = " + committed + " is negative.");
    }
    if (used > committed) {
      throw new IllegalArgumentException(
          "used = " + used + " should be <= committed = " + committed);
    }
    if (max >= 0 && committed > max) {
      throw new IllegalArgumentException("committed = " + committed + " should be < max = " + max);
    }
    this.init = init;
    this.used = used;
    this.committed = committed;
    this.max = max;
  }

  public long getInit() {
    return init;
  }

  public long getUsed() {
    return used;
  }

  public long getCommitted() {
    return committed;
  }

  public long getMax() {
    return max;
  }

  @Override
  public String toString() {
    return "init = " + figure(init) + " used = " + figure(used) + " committed = "
        + figure(committed) + " max = " + figure(max);
  }

  // The bytes and, in brackets, the whole kilobytes (an arithmetic shift, so -1 stays -1).
  private static String figure(long bytes) {
    return bytes + "(" + (bytes >> 10) + "K)";
  }
}
