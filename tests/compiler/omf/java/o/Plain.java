package o;

// A class of two methods, the first not exported (private), with a static
// field: the smallest module with code, data and exports.
public class Plain {
  static int counter;

  private static int twice(int x) {
    return 2 * x;
  }

  public static int next() {
    counter = twice(counter) + 1;
    return counter;
  }
}
