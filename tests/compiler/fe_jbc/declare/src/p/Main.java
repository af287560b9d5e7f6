package p;

import java.io.IOException;
import q.Named;
import q.Shape;

public class Main extends Base implements Named {
  public static final int LIMIT = 300;
  static final String GREETING = "hello";
  private final Shape shape;

  public Main(Shape shape) {
    this.shape = shape;
  }

  @Override
  public String name() {
    return "main " + shape;
  }

  @Override
  protected int area() throws IOException {
    if (shape == null) {
      throw new IOException("no shape");
    }
    return shape.ordinal() * LIMIT;
  }

  class Counter {
    int count;

    void bump() {
      count++;
    }
  }

  public static void main(String[] args) throws Exception {
    Main m = new Main(Shape.CIRCLE);
    System.out.println(GREETING + " " + m.name() + " " + m.area());
  }
}
