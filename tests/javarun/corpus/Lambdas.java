import java.util.ArrayList;
import java.util.List;
import java.util.function.*;

/** Lambdas and method references of every common form, each printing what it computes. */
public class Lambdas {
  interface Greeter {
    String greet(String who);

  }

  interface IntMaker {
    int[] make(int n);
  }

  interface Nine {
    String join(byte b, short s, char c, int i, long l, float f, double d, boolean z, Object o);
  }

  private final String name;
  private int calls;

  Lambdas(String name) {
    this.name = name;
  }

  Lambdas() {
    this("default");
  }

  static int twice(int x) {
    return 2 * x;
  }

  static String shout(String s) {
    return s.toUpperCase() + "!";
  }

  String hello(String who) {
    calls++;
    return name + " greets " + who;
  }

  private String secret() {
    return "secret of " + name;
  }

  class Inner {
    final int v;

    Inner(int v) {
      this.v = v;
    }

    @Override
    public String toString() {
      return name + ".Inner(" + v + ")";
    }
  }

  void instanceForms() {
    Supplier<String> own = this::secret;
    System.out.println(own.get());
    Function<String, String> bound = this::hello;
    System.out.println(bound.apply("bound"));
    Supplier<String> viaThis = () -> name + " seen by a lambda, calls " + calls;
    System.out.println(viaThis.get());
    IntFunction<Inner> inner = Inner::new;
    System.out.println(inner.apply(7));
  }

  static String describe(Object o) {
    String text = o.getClass().getName();
    int at = text.indexOf("$$Lambda$");
    return at < 0 ? text : text.substring(0, at + 9);
  }

  public static void main(String[] args) {
    // Static method references and non-capturing lambdas.
    IntUnaryOperator f = Lambdas::twice;
    System.out.println("static: " + f.applyAsInt(21));
    Function<String, String> g = Lambdas::shout;
    System.out.println("static generic: " + g.apply("hey"));
    Runnable r = () -> System.out.println("runnable ran");
    r.run();

    // Unbound, bound, constructor and array-constructor references.
    Function<String, Integer> length = String::length;
    System.out.println("unbound: " + length.apply("four"));
    BiFunction<String, String, Boolean> starts = String::startsWith;
    System.out.println("unbound two: " + starts.apply("lambda", "lam"));
    String text = "receiver";
    Supplier<String> upper = text::toUpperCase;
    System.out.println("bound: " + upper.get());
    Supplier<List<String>> list = ArrayList::new;
    List<String> made = list.get();
    made.add("x");
    System.out.println("constructor: " + made);
    Function<String, Lambdas> named = Lambdas::new;
    System.out.println("constructor with argument: " + named.apply("ann").hello("bob"));
    IntFunction<String[]> strings = String[]::new;
    System.out.println("array constructor: " + strings.apply(3).length);
    IntMaker ints = int[]::new;
    System.out.println("int array constructor: " + ints.make(4).length);

    // Capture of each primitive kind and of a reference.
    byte b = 1;
    short s = 2;
    char c = 'c';
    int i = 3;
    long l = 4L;
    float fl = 5.5f;
    double d = 6.25;
    boolean z = true;
    Object o = "obj";
    Supplier<String> all = () -> "" + b + s + c + i + l + fl + d + z + o;
    System.out.println("captured: " + all.get());
    Nine nine = (bb, ss, cc, ii, ll, ff, dd, zz, oo) ->
        bb + "," + ss + "," + cc + "," + ii + "," + ll + "," + ff + "," + dd + "," + zz + "," + oo;
    System.out.println("parameters: " + nine.join((byte) -1, (short) -2, 'q', -3, -4L, -5.5f,
        -6.5, false, null));
    LongBinaryOperator lmix = (x, y) -> x * y + l;
    System.out.println("long: " + lmix.applyAsLong(6, 7));
    DoubleUnaryOperator dmix = x -> x / 2 + d;
    System.out.println("double: " + dmix.applyAsDouble(3));

    // this capture, private methods and inner constructors.
    new Lambdas("carl").instanceForms();

    // A lambda of an interface of the program's own.
    Greeter hi = w -> "hi " + w;
    System.out.println(hi.greet("dan"));

    // Boxing and widening adaptations.
    ToLongFunction<Integer> widen = Integer::intValue;
    System.out.println("adapted: " + widen.applyAsLong(41));
    Function<Integer, Integer> abs = Math::abs;
    System.out.println("abs: " + abs.apply(-9));
    Supplier<Object> boxed = () -> 12;
    System.out.println("boxed: " + boxed.get());

    // Identities: a non-capturing site answers one object, a capturing one a new object, and
    // two sites never share a class.
    Runnable[] same = new Runnable[2];
    IntSupplier[] fresh = new IntSupplier[2];
    for (int k = 0; k < 2; k++) {
      same[k] = () -> { };
      int kk = k;
      fresh[k] = () -> kk;
    }
    System.out.println("non-capturing same object: " + (same[0] == same[1]));
    System.out.println("capturing new objects: " + (fresh[0] != fresh[1]) + " "
        + fresh[0].getAsInt() + fresh[1].getAsInt());
    IntUnaryOperator r1 = Lambdas::twice;
    IntUnaryOperator r2 = Lambdas::twice;
    System.out.println("identical references differ: " + (r1 != r2) + ", classes differ: "
        + (r1.getClass() != r2.getClass()));
    System.out.println("class: " + describe(r1));
    System.out.println("final: " + java.lang.reflect.Modifier.isFinal(r1.getClass().getModifiers())
        + ", interfaces: "
        + r1.getClass().getInterfaces()[0].getName() + ", superclass: "
        + r1.getClass().getSuperclass().getName());
    try {
      Class.forName(r1.getClass().getName());
      System.out.println("forName found the lambda class");
    } catch (ClassNotFoundException e) {
      System.out.println("forName does not find the lambda class");
    }

    // java.util.function's composition over lambdas.
    Function<Integer, Integer> inc = x -> x + 1;
    Function<Integer, Integer> dbl = x -> x * 2;
    System.out.println("compose: " + inc.andThen(dbl).apply(3) + " " + inc.compose(dbl).apply(3));
    Predicate<String> empty = String::isEmpty;
    System.out.println("predicate: " + empty.negate().test("") + " " + empty.or(x -> true).test("a"));
    BinaryOperator<Integer> max = BinaryOperator.maxBy((x, y) -> x - y);
    System.out.println("maxBy: " + max.apply(3, 8));
    Consumer<StringBuilder> add = sb -> sb.append("a");
    StringBuilder sb = new StringBuilder();
    add.andThen(x -> x.append("b")).accept(sb);
    System.out.println("consumer: " + sb);
    UnaryOperator<String> id = UnaryOperator.identity();
    System.out.println("identity: " + id.apply("same"));

    // Recursive use through a field-like holder.
    IntUnaryOperator[] fact = new IntUnaryOperator[1];
    fact[0] = n -> n <= 1 ? 1 : n * fact[0].applyAsInt(n - 1);
    System.out.println("recursive: " + fact[0].applyAsInt(10));
  }
}
