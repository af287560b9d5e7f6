package p;

// One class through the whole per-class back end: static and instance fields
// of several kinds, static and instance natives, string literals (one used
// twice, one in the static initialiser) and array types of one and more
// dimensions, over eight methods with bodies.
public class PerClass {
  static String motto = "per class";
  static long total;
  static int[][] grid = new int[2][3];
  int count;
  double weight;
  Object[] things;

  native int nativeCount(int a, long b);

  static native String nativeName(Object o);

  int add(int x) {
    count += x;
    return count;
  }

  static String hello() {
    return "hello";
  }

  static String helloAgain() {
    return "hello";
  }

  long sum(long[] values) {
    long s = 0;
    for (long v : values) s += v;
    total += s;
    return s;
  }

  String[][] names(int n) {
    return new String[n][2];
  }

  double scale(double by) {
    weight *= by;
    return weight;
  }

  Object[] fill(int n) {
    things = new Object[n];
    for (int i = 0; i < n; i++) things[i] = motto;
    return things;
  }
}
