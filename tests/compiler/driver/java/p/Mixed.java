package p;

// Interface calls, type tests and casts, arrays of objects, a typed
// handler, a throw and a static synchronized method.
public class Mixed {
  static Shape[] shapes = new Shape[4];

  static int total() {
    int sum = 0;
    for (Shape s : shapes) {
      if (s instanceof Sound) {
        sum += ((Sound) s).area();
      } else if (s != null) {
        sum += s.area();
      }
    }
    return sum;
  }

  static int guarded(Shape s) {
    try {
      return s.area();
    } catch (RuntimeException e) {
      throw e;
    }
  }

  static synchronized int counted() {
    return shapes.length;
  }

  static Object[][] grid(int n) {
    return new Object[n][n];
  }
}
