import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * Method.invoke and Constructor.newInstance on every kind of member (static, virtual,
 * interface, default, private, bridge, varargs, inner and enum constructors), argument
 * conversion, exceptions thrown through invoke, access checks, Class.newInstance, and the
 * sorted lists of getMethods and getFields.
 */
public class ReflectCalls {
  public interface Shape {
    double area();

    default String describe() {
      return "shape of area " + area();
    }

    static String kind() {
      return "static interface method";
    }
  }

  public interface Named {
    String NAME = "named";

    String name();
  }

  public static class Square implements Shape, Named, Comparable<Square> {
    public static int created;
    public int side;
    public String label = "sq";
    protected long hidden;
    int packageField;

    public Square() {
      this(1);
    }

    public Square(int side) {
      this.side = side;
      created++;
    }

    private Square(String label) {
      this.label = label;
    }

    @Override
    public double area() {
      return side * side;
    }

    @Override
    public String name() {
      return label + side;
    }

    @Override
    public int compareTo(Square o) {
      return Integer.compare(side, o.side);
    }

    public static long add(byte b, short s, char c, int i, long l) {
      return b + s + c + i + l;
    }

    public static double mix(float f, double d) {
      return f + d;
    }

    public static String join(String sep, String... parts) {
      return String.join(sep, parts);
    }

    private int secret() {
      return 7 * side;
    }

    public void fail(String how) throws Exception {
      switch (how) {
        case "checked": throw new java.io.IOException("checked failure");
        case "runtime": throw new IllegalStateException("runtime failure");
        case "error": throw new AssertionError("error failure");
        default:
      }
    }

    public Square grow() {
      return new Square(side + 1);
    }
  }

  public static class Cube extends Square {
    public int depth = 3;

    public Cube() {
      super(2);
    }

    @Override
    public Cube grow() {
      return new Cube();
    }

    @Override
    public double area() {
      return 6 * super.area();
    }
  }

  public abstract static class Abstract {
    public Abstract() {}
  }

  public static class Thrower {
    public Thrower() throws Exception {
      throw new Exception("from the constructor");
    }
  }

  static class Hidden {
    Hidden() {
      System.out.println("Hidden created");
    }
  }

  private static class PrivateCtor {
    private PrivateCtor() {}
  }

  public class Inner {
    public final int x;

    public Inner(int x) {
      this.x = x;
    }
  }

  enum Color {
    RED, GREEN
  }

  static String outcome(Method m, Object target, Object... args) {
    try {
      Object r = m.invoke(target, args);
      return r == null ? "null" : r.getClass().getSimpleName() + " " + r;
    } catch (InvocationTargetException e) {
      Throwable t = e.getTargetException();
      return "InvocationTargetException(" + t.getClass().getName()
          + (t instanceof ClassCastException ? "" : ": " + t.getMessage()) + ")";
    } catch (IllegalArgumentException e) {
      return "IllegalArgumentException";
    } catch (NullPointerException e) {
      return "NullPointerException";
    } catch (IllegalAccessException e) {
      return "IllegalAccessException: " + e.getMessage();
    }
  }

  static List<String> sorted(Object[] members) {
    List<String> names = new ArrayList<>();
    for (Object m : members) {
      names.add(m.toString());
    }
    Collections.sort(names);
    return names;
  }

  public static void main(String[] args) throws Exception {
    Square sq = new Square(4);
    Method area = Shape.class.getMethod("area");
    Method describe = Shape.class.getMethod("describe");
    Method name = Named.class.getMethod("name");
    System.out.println("interface " + outcome(area, sq) + " / " + outcome(area, new Cube()));
    System.out.println("default " + outcome(describe, sq));
    System.out.println("static interface " + outcome(Shape.class.getMethod("kind"), null));
    System.out.println("named " + outcome(name, sq));
    Method add = Square.class.getMethod("add", byte.class, short.class, char.class, int.class,
        long.class);
    System.out.println("add " + outcome(add, null, (byte) 1, (short) 2, 'a', 4, 5L));
    System.out.println("add widened " + outcome(add, null, (byte) 1, (byte) 2, 'a', 'b', 5));
    System.out.println("add narrowed " + outcome(add, null, (byte) 1, 2, 'a', 4, 5L));
    System.out.println("add null " + outcome(add, null, (byte) 1, null, 'a', 4, 5L));
    System.out.println("add count " + outcome(add, null, (byte) 1));
    System.out.println("add no args " + outcome(add, null));
    Method mix = Square.class.getMethod("mix", float.class, double.class);
    System.out.println("mix " + outcome(mix, null, 1.5f, 2.25) + " " + outcome(mix, null, 3, 4L)
        + " " + outcome(mix, null, 'c', 1.5f));
    Method join = Square.class.getMethod("join", String.class, String[].class);
    System.out.println("varargs " + join.isVarArgs() + " "
        + outcome(join, null, "-", new String[] {"a", "b"}) + " "
        + outcome(join, null, "-", "notarray"));
    Method secret = Square.class.getDeclaredMethod("secret");
    System.out.println("private " + outcome(secret, sq).startsWith("IllegalAccessException"));
    secret.setAccessible(true);
    System.out.println("private accessible " + outcome(secret, sq));
    Method fail = Square.class.getMethod("fail", String.class);
    for (String how : new String[] {"checked", "runtime", "error", "none"}) {
      System.out.println("fail " + how + " " + outcome(fail, sq, how));
    }
    System.out.println("wrong receiver " + outcome(area, "string"));
    System.out.println("null receiver " + outcome(area, (Object) null));
    Method grow = Square.class.getMethod("grow");
    System.out.println("virtual " + outcome(grow, new Cube()).startsWith("Cube"));
    List<String> grows = new ArrayList<>();
    for (Method m : Cube.class.getDeclaredMethods()) {
      if (m.getName().equals("grow")) {
        grows.add("grow " + m.getReturnType().getSimpleName() + " bridge " + m.isBridge()
            + " synthetic " + m.isSynthetic());
      }
    }
    Collections.sort(grows);
    System.out.println(grows);
    Method compareTo = Square.class.getMethod("compareTo", Object.class);
    System.out.println("bridge compareTo " + compareTo.isBridge() + " "
        + outcome(compareTo, sq, new Square(9)) + " " + outcome(compareTo, sq, "x"));

    // Boxes are new objects for each call.
    Method side = Square.class.getMethod("area");
    System.out.println("fresh boxes " + (side.invoke(sq) != side.invoke(sq)));

    // Many calls of the same methods.
    long sum = 0;
    for (int k = 0; k < 100; k++) {
      sum += (Long) add.invoke(null, (byte) k, (short) k, (char) k, k, (long) k);
    }
    System.out.println("sum " + sum);

    // Constructors.
    Constructor<Square> one = Square.class.getConstructor(int.class);
    System.out.println("new " + one.newInstance(5).name());
    Constructor<Square> priv = Square.class.getDeclaredConstructor(String.class);
    try {
      priv.newInstance("p");
    } catch (IllegalAccessException e) {
      System.out.println("private constructor: IllegalAccessException");
    }
    priv.setAccessible(true);
    System.out.println("private constructor " + priv.newInstance("p").label);
    try {
      Abstract.class.getConstructor().newInstance();
    } catch (InstantiationException e) {
      System.out.println("abstract: InstantiationException");
    }
    try {
      Thrower.class.getConstructor().newInstance();
    } catch (InvocationTargetException e) {
      System.out.println("constructor threw " + e.getTargetException().getMessage());
    }
    try {
      one.newInstance("x");
    } catch (IllegalArgumentException e) {
      System.out.println("constructor argument: IllegalArgumentException");
    }
    ReflectCalls outer = new ReflectCalls();
    Constructor<Inner> inner = Inner.class.getConstructor(ReflectCalls.class, int.class);
    System.out.println("inner " + inner.newInstance(outer, 12).x + " parameters "
        + inner.getParameterTypes().length);
    System.out.println("enum constructors " + Color.class.getDeclaredConstructors().length);
    try {
      Constructor<?> ec = Color.class.getDeclaredConstructors()[0];
      ec.setAccessible(true);
      ec.newInstance("BLUE", 2);
      System.out.println("enum instantiated");
    } catch (IllegalArgumentException e) {
      System.out.println("enum: IllegalArgumentException " + e.getMessage());
    }

    // Class.newInstance: the caller's access, the constructor's exceptions as they are.
    System.out.println("newInstance " + Square.class.newInstance().name());
    System.out.println("newInstance hidden " + (Hidden.class.newInstance() != null));
    try {
      Thrower.class.newInstance();
    } catch (Exception e) {
      System.out.println("newInstance threw " + e.getClass().getName() + ": " + e.getMessage());
    }
    for (Class<?> c : new Class<?>[] {Abstract.class, Shape.class, int.class, int[].class,
        Inner.class}) {
      try {
        c.newInstance();
        System.out.println(c.getName() + " instantiated");
      } catch (InstantiationException e) {
        System.out.println(c.getName() + ": InstantiationException " + e.getMessage());
      }
    }
    try {
      Class.class.newInstance();
    } catch (IllegalAccessException e) {
      System.out.println("Class: IllegalAccessException");
    }
    try {
      PrivateCtor.class.newInstance();
      System.out.println("private nested instantiated");
    } catch (IllegalAccessException e) {
      System.out.println("private nested: IllegalAccessException");
    }

    // Listings, sorted.
    System.out.println("Square methods " + sorted(Square.class.getMethods()));
    System.out.println("Cube methods " + sorted(Cube.class.getMethods()));
    System.out.println("Shape methods " + sorted(Shape.class.getMethods()));
    System.out.println("Square fields " + sorted(Square.class.getFields()));
    System.out.println("Cube fields " + sorted(Cube.class.getFields()));
    System.out.println("Named fields " + sorted(Named.class.getFields()));
    System.out.println("int methods " + int.class.getMethods().length + " array methods "
        + sorted(int[].class.getMethods()).size());
    Field nameField = Named.class.getField("NAME");
    System.out.println("interface constant " + nameField.get(null));

    // Modifiers and synthetic classes.
    System.out.println(Modifier.toString(Square.class.getModifiers()) + " / "
        + Modifier.toString(Shape.class.getModifiers()) + " / "
        + Modifier.toString(Square.class.getDeclaredMethod("secret").getModifiers()) + " / "
        + Modifier.toString(Square.class.getField("created").getModifiers()));
    System.out.println("synthetic " + Square.class.isSynthetic() + " "
        + Square.class.getDeclaredField("side").isSynthetic());
    System.out.println("enum constant " + Color.class.getDeclaredField("RED").isEnumConstant()
        + " " + Square.class.getField("side").isEnumConstant() + " interface modifiers "
        + Modifier.toString(Modifier.interfaceModifiers()) + " parameter modifiers "
        + Modifier.toString(Modifier.parameterModifiers()));
    System.out.println("Square created " + Square.created);
    System.out.println("done");
  }
}
