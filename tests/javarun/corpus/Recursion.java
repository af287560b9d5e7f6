/**
 * Recursion: mutual, deep but bounded, with many arguments, and unbounded recursion ending in a
 * caught StackOverflowError after which the thread keeps working (twice).
 */
public class Recursion {
  static int depth;

  static long ackermann(long m, long n) {
    if (m == 0) {
      return n + 1;
    }
    if (n == 0) {
      return ackermann(m - 1, 1);
    }
    return ackermann(m - 1, ackermann(m, n - 1));
  }

  static boolean isEven(int n) {
    return n == 0 ? true : isOdd(n - 1);
  }

  static boolean isOdd(int n) {
    return n == 0 ? false : isEven(n - 1);
  }

  static void hanoi(int n, char from, char to, char via, StringBuilder moves) {
    if (n == 0) {
      return;
    }
    hanoi(n - 1, from, via, to, moves);
    moves.append(from).append(to).append(' ');
    hanoi(n - 1, via, to, from, moves);
  }

  static long manyArguments(int a, long b, double c, float d, int e, long f, int g, double h,
      int level) {
    if (level == 0) {
      return a + b + (long) c + (long) d + e + f + g + (long) h;
    }
    return manyArguments(e, f, h, d + 1, a, b, g + 1, c, level - 1) + level;
  }

  static void forever() {
    depth++;
    forever();
  }

  static int withLocals(int n) {
    long a = n;
    long b = a * 2;
    double c = b / 3.0;
    depth++;
    return (int) (withLocals(n + 1) + a + b + c);
  }

  public static void main(String[] args) {
    System.out.println(ackermann(2, 3) + " " + ackermann(3, 3));
    System.out.println(isEven(5000) + " " + isOdd(777));
    StringBuilder moves = new StringBuilder();
    hanoi(4, 'A', 'C', 'B', moves);
    System.out.println(moves);
    System.out.println(manyArguments(1, 2, 3.5, 4.25f, 5, 6, 7, 8.75, 40));
    for (int round = 0; round < 2; round++) {
      depth = 0;
      try {
        forever();
        System.out.println("no overflow");
      } catch (StackOverflowError e) {
        System.out.println("round " + round + ": StackOverflowError caught, deep "
            + (depth > 1000) + ", message " + e.getMessage());
      }
    }
    depth = 0;
    try {
      withLocals(0);
    } catch (StackOverflowError e) {
      System.out.println("with locals: caught " + (depth > 1000));
    }
    System.out.println("after: " + ackermann(2, 2) + " " + isEven(100));
  }
}
