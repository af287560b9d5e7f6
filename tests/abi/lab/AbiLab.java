// The reference run of the ABI lab: eight threads each run 200,000
// iterations three calls deep; by i mod 7 an iteration reads through null,
// divides by i mod 5, divides MIN by -1 (32 and 64 bits), throws a level-8
// exception that a level-5 handler catches, makes a native round trip that
// throws back, or computes a plain value. The exceptions of the null read,
// the division and the round trip are caught by type in the innermost
// method (depth 0) or, every other block of seven, in its caller (depth 1).
// Each thread prints its counts and a checksum over every value.
public class AbiLab {
  static final int THREADS = 8;
  static final int N = 200_000;

  static class L4 extends RuntimeException {}

  static class L5 extends L4 {}

  static class L6 extends L5 {}

  static class L7 extends L6 {}

  static class L8 extends L7 {}

  static int[] nothing = null;
  static int minusOne = -1;

  static final class Counts {
    long checksum;
    final int[][] caught = new int[3][2]; // null read, division, round trip; by depth
    int level8;
    int plain;
  }

  static long caught(RuntimeException e, int depth, Counts c) {
    int kind;
    long code;
    if (e instanceof NullPointerException) {
      kind = 0;
      code = 11;
    } else if (e instanceof ArithmeticException) {
      kind = 1;
      code = 13;
    } else {
      kind = 2;
      code = 19;
    }
    c.caught[kind][depth]++;
    return code + 100L * depth;
  }

  static void thrower() {
    throw new IllegalStateException();
  }

  // The native method calls back into Java, which throws; the native
  // re-raises what came back.
  static long roundTrip() {
    try {
      thrower();
    } catch (IllegalStateException e) {
      throw e;
    }
    return 0;
  }

  static long baseline(Counts c) {
    try {
      throw new L8();
    } catch (L5 e) {
      c.level8++;
      return 17;
    }
  }

  static long act(int t, int i, Counts c) {
    switch (i % 7) {
      case 0:
        return nothing[0];
      case 1:
        return i / (i % 5);
      case 2:
        {
          int q32 = Integer.MIN_VALUE / minusOne;
          int r32 = Integer.MIN_VALUE % minusOne;
          long q64 = Long.MIN_VALUE / minusOne;
          long r64 = Long.MIN_VALUE % minusOne;
          return (long) q32 + r32 + q64 + r64;
        }
      case 3:
        return baseline(c);
      case 4:
        return roundTrip();
      case 5:
        c.plain++;
        return i * 3L + t;
      default:
        c.plain++;
        return i ^ t;
    }
  }

  static long m3(int t, int i, Counts c) {
    if (((i / 7) & 1) == 0) {
      try {
        return act(t, i, c);
      } catch (NullPointerException | ArithmeticException | IllegalStateException e) {
        return caught(e, 0, c);
      }
    }
    return act(t, i, c);
  }

  static long m2(int t, int i, Counts c) {
    try {
      return m3(t, i, c);
    } catch (NullPointerException | ArithmeticException | IllegalStateException e) {
      return caught(e, 1, c);
    }
  }

  static long m1(int t, int i, Counts c) {
    return m2(t, i, c);
  }

  public static void main(String[] args) throws InterruptedException {
    Counts[] counts = new Counts[THREADS];
    Thread[] threads = new Thread[THREADS];
    for (int t = 0; t < THREADS; ++t) {
      final int id = t;
      counts[t] = new Counts();
      threads[t] =
          new Thread(
              () -> {
                Counts c = counts[id];
                for (int i = 0; i < N; ++i) {
                  c.checksum = c.checksum * 31 + m1(id, i, c);
                }
              });
      threads[t].start();
    }
    for (Thread th : threads) th.join();
    for (int t = 0; t < THREADS; ++t) {
      Counts c = counts[t];
      System.out.println(
          "thread " + t + ": null " + c.caught[0][0] + "/" + c.caught[0][1] + " division "
              + c.caught[1][0] + "/" + c.caught[1][1] + " level8 " + c.level8 + " native "
              + c.caught[2][0] + "/" + c.caught[2][1] + " plain " + c.plain + " checksum "
              + c.checksum);
    }
  }
}
