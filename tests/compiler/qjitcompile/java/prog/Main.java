package prog;

public class Main {
  static final String GREETING = "hello";
  static Shape last;

  static int total(Shape[] shapes) {
    int sum = 0;
    for (Shape s : shapes) {
      sum += s.area();
      last = s;
    }
    return sum;
  }

  static int safeDiv(int a, int b) {
    try {
      if (b == 0) {
        throw new Oops("zero", 7);
      }
      return a / b;
    } catch (Oops e) {
      return -e.code;
    }
  }

  static String describe(Shape s) {
    if (s instanceof Square) {
      return s.label();
    }
    return GREETING;
  }

  public static int run() {
    Shape[] shapes = {new Rect(2, 3), new Square(4)};
    return total(shapes) + safeDiv(10, 0) + Base.count();
  }
}
