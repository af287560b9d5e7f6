package cg;

// Objects end to end: allocation, constructors and their chains, instance
// fields of every kind (inherited, shadowed, volatile, interface-typed),
// virtual calls over a three-level hierarchy, super calls, private methods,
// interface calls (default methods, a diamond, a subinterface), class and
// interface type tests, and exceptions that cross several calls.
public class Objects {
  static int fields(int seed) {
    Kinds k = new Kinds(seed);
    k.z = (seed & 1) != 0;
    k.b = (byte) (seed * 37);
    k.c = (char) (seed * 1000);
    k.s = (short) (seed * 3000);
    k.l = (long) seed * 0x100000001L;
    k.f = seed / 3.0f;
    k.d = seed / 7.0;
    k.v = seed ^ 0x5a5a;
    return k.hash();
  }

  static long longFields(long a, long b) {
    Kinds k = new Kinds(1);
    k.l = a;
    k.d = (double) b;
    Kinds other = new Kinds(2);
    other.l = k.l * 31 + b;
    k.next = other;
    return k.next.l + (long) k.d + k.next.i;
  }

  static int inherited(int x) {
    Cube c = new Cube(x);
    Shape s = c;
    return s.side + c.side + ((Square) c).side + c.depth * 1000 + s.tag();
  }

  static int shadowed(int x) {
    Cube c = new Cube(x);
    Square q = c;
    return c.name * 100 + q.name * 10 + ((Shape) c).name;
  }

  static int virtualCalls(int x) {
    Shape[] shapes = {new Square(x), new Cube(x), new Dot()};
    int sum = 0;
    for (Shape s : shapes) sum = sum * 31 + s.area() + s.describe();
    return sum;
  }

  static long virtualArguments(int a, long b, double c) {
    Shape s = new Cube(a);
    Shape t = new Square(a);
    return s.mix(a, b, c, a + 1, b - 1, c * 2) - t.mix(a, b, c, a - 1, b + 1, c / 2);
  }

  static double doubleResults(double x) {
    Shape s = new Cube(3);
    return s.scale(x) + new Square(2).scale(x);
  }

  static int superCalls(int x) {
    return new Cube(x).area() - new Cube(x).baseArea();
  }

  static int privateCalls(int x) {
    Square q = new Square(x);
    return q.twice(x) + new Cube(x).twice(x);
  }

  static int interfaceCalls(int x) {
    Meter[] meters = {new Square(x), new Cube(x), new Ruler(x)};
    int sum = 0;
    for (Meter m : meters) sum = sum * 17 + m.measure(x) + m.unit();
    return sum;
  }

  static long interfaceArguments(int a, long b, double c) {
    Mixer m = new Ruler(a);
    Mixer n = new Cube(a);
    return m.combine(a, b, c, a * 2, b * 2, c * 2, a * 3, c * 3)
        + n.combine(a, b, c, a + 1, b + 1, c + 1, a + 2, c + 2);
  }

  static int diamond(int x) {
    Both b = new Both(x);
    Left l = b;
    Right r = b;
    Base base = b;
    return l.left() * 1000 + r.right() * 100 + base.base() * 10 + b.left();
  }

  static int interfaceLoop(int n) {
    Meter[] meters = {new Square(1), new Cube(2), new Ruler(3)};
    int sum = 0;
    for (int i = 0; i < n; i++) {
      sum += meters[i % 3].measure(i) + i;
    }
    return sum;
  }

  static int typeTests(int x) {
    Object[] things = {new Square(x), new Cube(x), new Dot(), new Ruler(x), null};
    int bits = 0;
    for (Object o : things) {
      bits = bits * 2 + (o instanceof Shape ? 1 : 0);
      bits = bits * 2 + (o instanceof Square ? 1 : 0);
      bits = bits * 2 + (o instanceof Cube ? 1 : 0);
      bits = bits * 2 + (o instanceof Meter ? 1 : 0);
      bits = bits * 2 + (o instanceof Mixer ? 1 : 0);
    }
    return bits;
  }

  static int deepTypeTests(int level) {
    Object o = Chain.make(level);
    int bits = 0;
    bits = bits * 2 + (o instanceof L1 ? 1 : 0);
    bits = bits * 2 + (o instanceof L3 ? 1 : 0);
    bits = bits * 2 + (o instanceof L6 ? 1 : 0);
    bits = bits * 2 + (o instanceof L7 ? 1 : 0);
    bits = bits * 2 + (o instanceof L8 ? 1 : 0);
    bits = bits * 2 + (o instanceof L9 ? 1 : 0);
    return bits * 100 + ((Chain) o).level();
  }

  static int casts(int which) {
    Object o = which == 0 ? new Square(4) : which == 1 ? new Cube(4) : which == 2 ? new Dot() : null;
    Square q = (Square) o;
    return q == null ? -1 : q.area();
  }

  static int interfaceCasts(int which) {
    Object o = which == 0 ? new Square(4) : which == 1 ? new Ruler(4) : new Dot();
    Meter m = (Meter) o;
    return m.measure(which);
  }

  static int deepCasts(int level, int target) {
    Object o = Chain.make(level);
    Chain c = target == 7 ? (L7) o : target == 8 ? (L8) o : (L3) o;
    return c.level();
  }

  static int nullReceiver(int x) {
    Shape s = x > 0 ? new Square(x) : null;
    return s.area();
  }

  static int nullField(int x) {
    Kinds k = x > 0 ? new Kinds(x) : null;
    return k.i;
  }

  static int caughtAcross(int x) {
    try {
      return Thrower.level1(x);
    } catch (ArithmeticException e) {
      return -1;
    } catch (NullPointerException e) {
      return -2;
    }
  }

  static int finallyAcross(int x) {
    Kinds k = new Kinds(x);
    try {
      return Thrower.level1(x) + k.i;
    } finally {
      k.i = 99;
    }
  }

  static int escapes(int x) {
    return Thrower.level1(x) + 1;
  }

  static int rethrownAcross(int x) {
    int r = 0;
    for (int i = -2; i <= 2; i++) {
      try {
        r = r * 10 + Thrower.guarded(x, i);
      } catch (RuntimeException e) {
        r = r * 10 + 9;
      }
    }
    return r;
  }

  static int constructorChain(int x) {
    Counter c = new Counter(x);
    Counter d = new Counter();
    return c.value * 100 + d.value + c.steps * 10000;
  }

  static int strings(int x) {
    String a = "alpha";
    String b = x > 0 ? "alpha" : "beta";
    Object[] all = {a, b, Thrower.NAME, "beta", Thrower.name()};
    int bits = 0;
    for (Object o : all) {
      for (Object p : all) bits = bits * 2 + (o == p ? 1 : 0);
    }
    return bits;
  }

  static int arrayStores(int which) {
    Shape[] shapes = which == 0 ? new Square[2] : which == 1 ? new Cube[2] : new Shape[2];
    shapes[0] = new Cube(which);
    shapes[1] = null;
    Meter[] meters = new Meter[3];
    meters[0] = new Ruler(which);
    meters[1] = new Cube(which);
    meters[2] = (Meter) shapes[0];
    shapes[1] = which == 2 ? new Dot() : new Square(which);
    return shapes.length * 100 + meters[0].measure(2) + meters[1].measure(3) + shapes[1].area();
  }

  static int userExceptions(int x) {
    try {
      return Thrower.raise(x);
    } catch (Boom b) {
      return -b.code;
    } catch (Oops o) {
      return o.code + (o instanceof RuntimeException ? 1000 : 0);
    } catch (RuntimeException e) {
      return -999;
    }
  }

  static int escapingUserException(int x) {
    return Thrower.raise(x) + 1;
  }

  static int lockedObject(int x) {
    Counter c = new Counter(x);
    for (int i = 0; i < 5; i++) c.add(i);
    synchronized (c) {
      c.value += 100;
    }
    return c.value;
  }
}

abstract class Shape {
  int side;
  int name = 1;

  Shape(int side) {
    this.side = side;
  }

  abstract int area();

  int describe() {
    return 7;
  }

  int tag() {
    return 3;
  }

  long mix(int a, long b, double c, int d, long e, double f) {
    return a + b * 3 + (long) c + d * 5L + e * 7 + (long) (f * 11);
  }

  double scale(double x) {
    return x * side;
  }
}

class Square extends Shape implements Meter {
  int name = 2;

  Square(int side) {
    super(side);
  }

  int area() {
    return side * side;
  }

  int baseArea() {
    return side * side;
  }

  private int secret(int x) {
    return x * 3 + side;
  }

  int twice(int x) {
    return secret(x) * 2;
  }

  public int measure(int x) {
    return side + x;
  }
}

class Cube extends Square implements Mixer {
  int depth;
  int name = 3;

  Cube(int side) {
    super(side);
    depth = side + 1;
  }

  int area() {
    return super.area() * 6 + depth;
  }

  int describe() {
    return super.describe() * 2 + tag();
  }

  int tag() {
    return 5;
  }

  long mix(int a, long b, double c, int d, long e, double f) {
    return super.mix(a, b, c, d, e, f) * 2 + depth;
  }

  double scale(double x) {
    return super.scale(x) * depth + 0.5;
  }

  public int measure(int x) {
    return super.measure(x) * 10 + depth;
  }

  public int unit() {
    return 4;
  }

  public long combine(int a, long b, double c, int d, long e, double f, int g, double h) {
    return a + b + (long) c + d + e + (long) f + g + (long) h + depth;
  }
}

class Dot extends Shape {
  Dot() {
    super(0);
  }

  int area() {
    return 0;
  }
}

interface Meter {
  int measure(int x);

  default int unit() {
    return 1;
  }
}

interface Mixer {
  long combine(int a, long b, double c, int d, long e, double f, int g, double h);
}

interface Ruled extends Meter, Mixer {}

class Ruler implements Ruled {
  final int mark;

  Ruler(int mark) {
    this.mark = mark;
  }

  public int measure(int x) {
    return mark * x - 1;
  }

  public long combine(int a, long b, double c, int d, long e, double f, int g, double h) {
    return a * 2L - b + (long) (c * 3) - d + e * 5 - (long) f + g * 7 - (long) (h * 9) + mark;
  }
}

interface Base {
  default int base() {
    return 1;
  }
}

interface Left extends Base {
  default int left() {
    return base() + 2;
  }
}

interface Right extends Base {
  int right();
}

class Both implements Left, Right {
  final int x;

  Both(int x) {
    this.x = x;
  }

  public int right() {
    return x + left();
  }

  public int base() {
    return x;
  }
}

class Kinds {
  boolean z;
  byte b;
  char c;
  short s;
  int i;
  long l;
  float f;
  double d;
  volatile int v;
  Kinds next;
  Meter meter;

  Kinds(int i) {
    this.i = i;
    this.meter = new Ruler(i);
  }

  int hash() {
    int h = z ? 1 : 0;
    h = h * 31 + b;
    h = h * 31 + c;
    h = h * 31 + s;
    h = h * 31 + i;
    h = h * 31 + (int) (l ^ (l >>> 32));
    h = h * 31 + (int) (f * 1000);
    long bits = (long) (d * 1e9);
    h = h * 31 + (int) (bits ^ (bits >>> 32));
    h = h * 31 + v;
    h = h * 31 + meter.measure(3);
    return h;
  }
}

class Thrower {
  static final String NAME = "alpha";

  static String name() {
    return "gamma";
  }

  static int level1(int x) {
    return level2(x) + 1;
  }

  static int level2(int x) {
    Kinds k = x == 0 ? null : new Kinds(x);
    return level3(x) + k.i;
  }

  static int level3(int x) {
    return 100 / (x - 5);
  }

  static int raise(int x) {
    if (x > 10) throw new Boom(x);
    if (x > 0) throw new Oops(x);
    return 100 / x;
  }

  static int guarded(int x, int i) {
    try {
      return level3(x + i);
    } catch (ArithmeticException e) {
      throw e;
    } finally {
      x++;
    }
  }
}

class Counter {
  int value;
  int steps;

  Counter() {
    this(7);
  }

  Counter(int value) {
    this.value = value;
    steps++;
  }

  synchronized void add(int n) {
    value += n;
    steps++;
  }
}

class Chain {
  int level() {
    return 0;
  }

  static Chain make(int level) {
    switch (level) {
      case 1: return new L1();
      case 2: return new L2();
      case 3: return new L3();
      case 4: return new L4();
      case 5: return new L5();
      case 6: return new L6();
      case 7: return new L7();
      case 8: return new L8();
      case 9: return new L9();
      default: return new Chain();
    }
  }
}

class L1 extends Chain { int level() { return 1; } }
class L2 extends L1 { int level() { return 2; } }
class L3 extends L2 { int level() { return 3; } }
class L4 extends L3 { int level() { return 4; } }
class L5 extends L4 { int level() { return 5; } }
class L6 extends L5 { int level() { return 6; } }
class L7 extends L6 { int level() { return 7; } }
class L8 extends L7 { int level() { return 8; } }
class L9 extends L8 { int level() { return 9; } }

class Oops extends RuntimeException {
  final int code;

  Oops(int code) {
    this.code = code;
  }
}

class Boom extends Oops {
  Boom(int code) {
    super(code * 2);
  }
}
