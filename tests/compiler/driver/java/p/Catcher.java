package p;

// A method with a try/catch.
public class Catcher {
  static int guarded(int[] a, int i) {
    try {
      return a[i];
    } catch (RuntimeException e) {
      return -1;
    }
  }
}
