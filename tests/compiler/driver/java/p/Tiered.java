package p;

// Every kind of method the driver sorts: abstract (never compiled), native
// (a wrapper), static and instance bodies, a constructor, a static
// initialiser, a synchronized method and one with a handler.
public abstract class Tiered {
  static String label = "tiered";
  int n;

  Tiered(int n) {
    this.n = n;
  }

  abstract int shape();

  native long clock();

  static int twice(int x) {
    return x + x;
  }

  synchronized int bump() {
    return ++n;
  }

  int guarded(int[] a) {
    try {
      return a[n];
    } catch (RuntimeException e) {
      return -1;
    }
  }
}
