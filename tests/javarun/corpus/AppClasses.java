import java.util.ArrayList;
import java.util.List;

/**
 * A program of several top-level application classes, each reaching the others' members: static
 * and instance fields of every kind, static, virtual, private, super and interface calls, default
 * methods, constructors, type tests and casts, arrays of application classes, typed catches of
 * an application exception, and class initialisation started by a first static access (in
 * order, through a chain, around a cycle and not for a compile-time constant).
 */
public class AppClasses {
  public static void main(String[] args) {
    AcSquare sq = new AcSquare(3);
    AcCircle ci = new AcCircle(1);
    System.out.println(sq + " " + ci);
    System.out.println(sq.who());
    System.out.println(sq.callSecret());
    System.out.println(sq.label() + " " + ci.label());
    AcShape sh = sq;
    System.out.println(sh.area() + " " + AcShape.unit().area());
    AcNamed nd = ci;
    System.out.println(nd.nm());
    System.out.println("created " + AcBase.created + " " + AcSquare.created);

    Object o = ci;
    System.out.println((o instanceof AcSquare) + " " + (o instanceof AcCircle) + " "
        + (o instanceof AcShape) + " " + (o instanceof AcNamed));
    try {
      AcSquare bad = (AcSquare) o;
      System.out.println(bad);
    } catch (ClassCastException e) {
      System.out.println("cast refused");
    }
    AcBase[] arr = new AcBase[] {sq, ci};
    double sum = 0;
    for (AcBase b : arr) sum += b.area();
    System.out.println(sum);
    Object[] oa = arr;
    System.out.println((oa instanceof AcBase[]) + " " + (oa instanceof AcSquare[]));
    AcBase[] back = (AcBase[]) oa;
    System.out.println(back.length);
    AcSquare[][] grid = new AcSquare[2][3];
    grid[1][2] = sq;
    System.out.println(grid.length + " " + grid[1].length + " " + grid[1][2].side);

    AcCounter c = AcCounter.make(5);
    c.bump();
    c.next = AcCounter.make(2);
    System.out.println(c.count + " " + AcCounter.total + " " + c.next.count);
    System.out.println("" + c.c + c.b + c.s + c.flag + c.f + c.d + c.i);
    c.c++;
    c.b -= 2;
    c.s *= 2;
    c.flag = !c.flag;
    c.f /= 2;
    c.d = c.d * 3;
    c.i = Integer.MIN_VALUE;
    c.count = Long.MAX_VALUE;
    System.out.println("" + c.c + c.b + c.s + c.flag + c.f + c.d + c.i + " " + c.count);
    AcCounter.ratio = 0.25;
    AcCounter.tag += "!";
    AcCounter.big = 1L << 40;
    System.out.println(AcCounter.ratio + AcCounter.tag + AcCounter.big);
    System.out.println(AcCircle.PI2 > 6);
    AcKeys.NAMES.add("k");
    System.out.println(AcKeys.NAMES + " " + AcKeys.NAMES.size());

    System.out.println("before chain");
    System.out.println(AcInitA.get());
    System.out.println(AcInitB.peekA());
    System.out.println("before cycle");
    System.out.println(AcCycleA.a + " " + AcCycleB.b);
    System.out.println(AcLazy.CONST);
    System.out.println("after constant");
    System.out.println(AcLazy.nonConst);
    System.out.println("before new");
    new AcLazyNew();
    System.out.println("before array");
    AcLazyArray[] none = new AcLazyArray[1];
    System.out.println(none[0] == null);
    System.out.println(AcLazyArray.touch());

    AcNode<String> list = new AcNode<>("a", new AcNode<>("b", null));
    StringBuilder sb = new StringBuilder();
    for (AcNode<String> n = list; n != null; n = n.next) sb.append(n.value);
    System.out.println(sb);
    List<AcShape> shapes = new ArrayList<>();
    shapes.add(sq);
    shapes.add(ci);
    System.out.println(shapes.size() + " " + shapes.get(0).area());
    System.out.println(AcSquare.class.getName() + " " + AcSquare[].class.getName());

    try {
      AcThrower.fail("boom");
    } catch (AcFailure e) {
      System.out.println("caught " + e.getMessage() + " " + e.code);
    }
    try {
      AcThrower.failPlain("plain");
    } catch (IllegalStateException e) {
      System.out.println("caught " + e.getMessage());
    }
    try {
      AcCounter missing = null;
      System.out.println(missing.count);
    } catch (NullPointerException e) {
      System.out.println("null field read");
    }
    try {
      AcCounter missing = null;
      missing.bump();
    } catch (NullPointerException e) {
      System.out.println("null call");
    }
  }
}

interface AcShape {
  double area();

  default String label() {
    return "shape:" + area();
  }

  static AcShape unit() {
    return new AcSquare(1);
  }
}

interface AcNamed {
  default String nm() {
    return "named";
  }
}

abstract class AcBase implements AcShape {
  static int created;
  protected final String name;

  AcBase(String name) {
    this.name = name;
    created++;
  }

  public String toString() {
    return name + "(" + area() + ")";
  }

  String who() {
    return "Base " + name;
  }

  private String secret() {
    return "base-secret";
  }

  String callSecret() {
    return secret();
  }
}

class AcSquare extends AcBase {
  double side;

  AcSquare(double s) {
    super("square");
    side = s;
  }

  public double area() {
    return side * side;
  }

  String who() {
    return "Square/" + super.who();
  }
}

class AcCircle extends AcBase implements AcNamed {
  static final double PI2 = Math.PI * 2;
  double r;

  AcCircle(double r) {
    super("circle");
    this.r = r;
  }

  public double area() {
    return Math.PI * r * r;
  }

  public String label() {
    return "circle!" + super.label().length();
  }

  public String nm() {
    return "c-" + AcNamed.super.nm();
  }
}

class AcCounter {
  static long total = 10L;
  static double ratio;
  static String tag = "t";
  static long big;
  long count;
  char c = 'x';
  byte b = -3;
  short s = 300;
  boolean flag;
  float f = 1.5f;
  double d = 0.1;
  int i = 17;
  AcCounter next;

  static AcCounter make(int n) {
    AcCounter c = new AcCounter();
    c.count = n;
    total += n;
    return c;
  }

  void bump() {
    count++;
    total++;
  }
}

interface AcKeys {
  List<String> NAMES = new ArrayList<>();
}

class AcInitA {
  static {
    System.out.println("AcInitA initialised");
  }

  static int value = AcInitB.value + 1;

  static int get() {
    return value;
  }
}

class AcInitB {
  static {
    System.out.println("AcInitB initialised");
  }

  static int value = 41;

  static int peekA() {
    return AcInitA.value;
  }
}

class AcCycleA {
  static int a = AcCycleB.b + 1;

  static {
    System.out.println("AcCycleA initialised, b=" + AcCycleB.b);
  }
}

class AcCycleB {
  static int b = AcCycleA.a + 10;

  static {
    System.out.println("AcCycleB initialised, a=" + AcCycleA.a);
  }
}

class AcLazy {
  static {
    System.out.println("AcLazy initialised");
  }

  static final int CONST = 7;
  static int nonConst = 8;
}

class AcLazyNew {
  static {
    System.out.println("AcLazyNew initialised");
  }
}

class AcLazyArray {
  static {
    System.out.println("AcLazyArray initialised");
  }

  static String touch() {
    return "touched";
  }
}

class AcNode<T> {
  T value;
  AcNode<T> next;

  AcNode(T v, AcNode<T> n) {
    value = v;
    next = n;
  }
}

class AcFailure extends RuntimeException {
  final int code;

  AcFailure(String message, int code) {
    super(message);
    this.code = code;
  }
}

class AcThrower {
  static void fail(String m) {
    throw new AcFailure(m, 42);
  }

  static void failPlain(String m) {
    throw new IllegalStateException(m);
  }
}
