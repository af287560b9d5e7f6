/**
 * Language features over the class library: inheritance and default methods, inner, anonymous
 * and local classes, static initialisation order and ExceptionInInitializerError, clone,
 * autoboxing, recursion, labelled loops and assertions being off.
 */
public class Language {
  static StringBuilder log = new StringBuilder();

  interface Shape extends Comparable<Shape> {
    double area();

    default String describe() {
      return getClass().getSimpleName() + " of area " + (long) area();
    }

    @Override
    default int compareTo(Shape other) {
      return Double.compare(area(), other.area());
    }
  }

  abstract static class Base implements Shape, Cloneable {
    static {
      log.append("Base.<clinit> ");
    }

    final int id;

    Base(int id) {
      this.id = id;
      log.append("Base(").append(id).append(") ");
    }

    @Override
    public Base clone() {
      try {
        return (Base) super.clone();
      } catch (CloneNotSupportedException e) {
        throw new AssertionError(e);
      }
    }
  }

  static final class Square extends Base {
    static {
      log.append("Square.<clinit> ");
    }

    final int side;

    Square(int id, int side) {
      super(id);
      this.side = side;
    }

    @Override
    public double area() {
      return side * side;
    }
  }

  static class Broken {
    static final int VALUE = compute();

    static int compute() {
      throw new IllegalStateException("no value");
    }
  }

  class Inner {
    int outerValue() {
      return counter * 2;
    }
  }

  int counter = 21;

  static int fib(int n) {
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
  }

  public static void main(String[] args) {
    log.append("main ");
    Square a = new Square(1, 3);
    Square b = new Square(2, 2);
    System.out.println(log);
    System.out.println(a.describe() + " / " + b.describe() + " / " + a.compareTo(b) + " "
        + b.compareTo(a));
    Base copy = a.clone();
    System.out.println((copy != a) + " " + (copy.getClass() == Square.class) + " " + copy.id + " "
        + ((Square) copy).side);
    Shape anonymous = new Shape() {
      @Override
      public double area() {
        return 12;
      }
    };
    class Local implements Shape {
      @Override
      public double area() {
        return 7;
      }

      @Override
      public String describe() {
        return "local " + Shape.super.describe();
      }
    }
    System.out.println("[" + anonymous.getClass().getSimpleName() + "] " + anonymous.area() + " "
        + new Local().describe());
    Language outer = new Language();
    Language.Inner inner = outer.new Inner();
    System.out.println(inner.outerValue());
    for (int attempt = 0; attempt < 2; attempt++) {
      try {
        System.out.println(Broken.VALUE);
      } catch (ExceptionInInitializerError e) {
        System.out.println("EIIE " + e.getCause() + " " + (e.getMessage() == null));
      } catch (NoClassDefFoundError e) {
        System.out.println("NCDFE " + e.getClass().getName());
      }
    }
    Integer x = 100;
    Integer y = 100;
    Long big = 100000L;
    int sum = 0;
    for (Integer i = 0; i < 10; i++) {
      sum += i;
    }
    System.out.println((x == y) + " " + big.equals(100000L) + " " + big.equals(100000) + " " + sum);
    System.out.println(fib(20));
    outer:
    for (int i = 0; i < 5; i++) {
      for (int j = 0; j < 5; j++) {
        if (i * j == 6) {
          System.out.println("found " + i + " " + j);
          break outer;
        }
        if (j > i) {
          continue outer;
        }
      }
    }
    boolean asserted = false;
    assert asserted = true;
    System.out.println("assertions " + asserted);
    int[] data = {5, 3, 9};
    int[] copied = data.clone();
    copied[0] = 1;
    System.out.println(data[0] + " " + copied[0] + " " + copied.length);
    Object o = new Object();
    System.out.println(o.hashCode() == o.hashCode() && o.equals(o) && !o.equals(new Object()));
    char c = 'A';
    c += 2;
    long shifted = 1L << 40;
    System.out.println(c + " " + (int) c + " " + shifted + " " + (shifted >>> 38) + " "
        + (byte) (127 + 1) + " " + (5 / 2) + " " + (-5 / 2) + " " + (-5 % 2) + " " + 07 + 0x1F);
  }
}
