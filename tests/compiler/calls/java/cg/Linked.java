package cg;

// Static methods calling each other and static fields of every kind, for the
// standalone harness with the back end's own call lowering (no static
// initialiser: the harness runs none).
public class Linked {
  static int counter;
  static long total;
  static double scale;
  static float ratio;
  static byte small;
  static short medium;
  static char letter;
  static boolean flag;
  static volatile long shared;

  static int fib(int n) {
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
  }

  static boolean isEven(int n) {
    return n == 0 ? true : isOdd(n - 1);
  }

  static boolean isOdd(int n) {
    return n == 0 ? false : isEven(n - 1);
  }

  // Four integral arguments in registers, the last long on the stack, two
  // floating ones in XMM registers.
  static long mix(int a, long b, double c, float d, int e, int f, long g) {
    return a + b * 3 + (long) (c * 2) + (long) d + (long) e * f - g * 7;
  }

  static long callMix(int x) {
    return mix(x, x * 1000L, x / 3.0, x * 0.5f, x - 7, x + 7, -x);
  }

  // Values stay deeper on the operand stack across the calls.
  static long deep(int a, long b) {
    return a + (b * fib(a)) - (a * (long) fib(a + 1)) + callMix(a);
  }

  static byte toByte(int v) {
    return (byte) v;
  }

  static char toChar(int v) {
    return (char) v;
  }

  static short toShort(int v) {
    return (short) v;
  }

  static boolean positive(int v) {
    return v > 0;
  }

  static int narrowSum(int v) {
    return toByte(v) + toChar(v) + toShort(v) + (positive(v) ? 1 : 0);
  }

  static int bump(int by) {
    counter += by;
    return counter;
  }

  static int countdown(int n) {
    int s = 0;
    while (n > 0) {
      s += bump(n);
      n--;
    }
    return s;
  }

  static long accumulate(long v) {
    total += v;
    shared = total ^ v;
    return total + shared;
  }

  static double scaled(double v) {
    scale = scale * 0.5 + v;
    ratio = (float) scale;
    return scale + ratio;
  }

  static int narrowFields(int v) {
    small = (byte) v;
    medium = (short) v;
    letter = (char) v;
    flag = v < 0;
    return small + medium + letter + (flag ? 1000000 : 0);
  }

  // Four doubles in XMM registers, two on the stack.
  static double dsum(double a, double b, double c, double d, double e, double f) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f;
  }

  static double callDsum(int x) {
    return dsum(x, x * 0.5, -x, x / 7.0, x * 1e10, 1.0 / x);
  }

  // A static synchronized method calling another: the lock is held across
  // the call and released after.
  static synchronized int lockedBump(int v) {
    return bump(v) + bump(-v);
  }

  // Static fields of a class known only by name: each site's cell is
  // resolved on its first execution and read after.
  static int otherCount(int by) {
    Other.count += by;
    return Other.count;
  }

  static int otherLoop(int n) {
    int s = 0;
    for (int i = 0; i < n; i++) {
      Other.count++;
      s += Other.count;
    }
    return s;
  }

  static long otherMix(long v) {
    long old = Other.big;
    Other.big = v * 3;
    Other.real = Other.real * 0.5 + v;
    Other.half = (short) v;
    return old + Other.big + (long) Other.real + Other.half;
  }

  // Static methods of a class known only by name, through the link cache.
  static int otherCalls(int v) {
    return Other.twice(v) + Other.fact(v & 7) + (int) Other.sum3(v * 100000L, v, v * 1.5);
  }

  static int otherCallLoop(int n) {
    int s = 0;
    for (int i = 0; i < n; i++) {
      s += Other.twice(i);
    }
    return s;
  }

  // Primitive arrays of every kind: new, stores, loads and lengths.
  static int[] table;

  static int sumSquares(int n) {
    int[] a = new int[n];
    for (int i = 0; i < n; i++) {
      a[i] = i * i;
    }
    int s = 0;
    for (int v : a) {
      s += v;
    }
    return s + a.length;
  }

  static long longs(int n) {
    long[] a = new long[n + 1];
    a[0] = 1;
    for (int i = 1; i <= n; i++) {
      a[i] = a[i - 1] * 3 + i;
    }
    return a[n] ^ a.length;
  }

  static double doubles(int n) {
    double[] a = new double[n];
    float[] f = new float[n];
    double s = 0;
    for (int i = 0; i < n; i++) {
      a[i] = i / 3.0;
      f[i] = (float) a[i];
      s += a[i] - f[i];
    }
    return s;
  }

  static int narrowArrays(int v) {
    byte[] b = new byte[3];
    char[] c = new char[3];
    short[] h = new short[3];
    boolean[] z = new boolean[2];
    b[1] = (byte) v;
    c[2] = (char) v;
    h[0] = (short) v;
    z[1] = v > 0;
    return b[1] + c[2] + h[0] + (z[1] ? 1000000 : 0) + (z[0] ? 1 : 0) + b.length + c[0];
  }

  static int element(int n, int i) {
    int[] a = new int[n];
    a[n - 1] = 7;
    return a[i];
  }

  static int tableSum(int n) {
    if (table == null || table.length != n) {
      table = new int[n];
    }
    for (int i = 0; i < n; i++) {
      table[i] += i;
    }
    int s = 0;
    for (int i = 0; i < n; i++) {
      s += table[i];
    }
    return s;
  }

  // Arrays of arrays: multianewarray (the lengths passed by address), a
  // partial one and anewarray of an array type.
  static int grid(int rows, int cols) {
    int[][] g = new int[rows][cols];
    for (int i = 0; i < rows; i++) {
      for (int j = 0; j < cols; j++) {
        g[i][j] = i * 100 + j;
      }
    }
    int s = g.length * 1000000 + (rows > 0 ? g[0].length * 10000 : 0);
    for (int[] row : g) {
      for (int v : row) {
        s += v;
      }
    }
    return s;
  }

  static long cube(int n) {
    long[][][] c = new long[n][n + 1][n + 2];
    c[n - 1][n][n + 1] = 5;
    return c.length * 100L + c[0].length * 10L + c[0][0].length + c[n - 1][n][n + 1];
  }

  static int partial(int n) {
    double[][][] p = new double[n][2][];
    int nulls = 0;
    for (double[][] a : p) {
      for (double[] b : a) {
        nulls += b == null ? 1 : 0;
      }
    }
    return nulls * 10 + p[0].length;
  }

  static int rows(int n) {
    short[][] r = new short[n][];
    return r.length + (n > 0 && r[0] == null ? 1000 : 0);
  }

  // Negative lengths, also computed.
  static int sized(int a, int b) {
    return new long[a - b].length;
  }

  static int sizedGrid(int a, int b) {
    return new char[a][b].length;
  }

  // The most dimensions a class file allows: 255 lengths passed by address.
  static int deepest(int n) {
    int[][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][] a = new int[n][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1];
    return a.length * 10 + a[n - 1].length;
  }

  static int divide(int a, int b) {
    return a / b;
  }

  // A handler around a call (the harness forwards a throw one frame only:
  // the table calls it without an exception).
  static int safeDivide(int a, int b) {
    try {
      return divide(a, b);
    } catch (ArithmeticException e) {
      return -99;
    }
  }
}
