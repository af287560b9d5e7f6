import java.lang.reflect.Constructor;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;

/**
 * What a class tells of its nesting: declaring and enclosing classes, enclosing methods and
 * constructors, simple and canonical names, member classes, and the kind of class, for
 * top-level, member, local and anonymous classes, nested enums and interfaces, and arrays and
 * primitives.
 */
public class Nesting {
  static class Member {
    class Inner {
      class Deeper {}
    }

    private static class Hidden {}

    public static class Visible {}

    public interface Shape {}
  }

  public static class Base {
    public static class Inherited {}

    protected static class NotPublic {}
  }

  public static class Derived extends Base {
    public static class Own {}
  }

  enum Colour {
    RED,
    GREEN {
      @Override
      String shade() {
        return "bright";
      }
    };

    String shade() {
      return "plain";
    }

    enum Tone { DARK }
  }

  interface Holder {
    class InInterface {}
  }

  static Object fromInitialiser;
  static Object fromStaticInitialiser;
  Object fromField = new Object() {};

  static {
    class InStatic {}
    fromStaticInitialiser = new InStatic();
  }

  {
    class InInstance {}
    fromInitialiser = new InInstance();
  }

  final List<Class<?>> made = new ArrayList<>();

  Nesting() {
    class InConstructor {}
    made.add(InConstructor.class);
    made.add(new Runnable() {
      @Override
      public void run() {}
    }.getClass());
  }

  Nesting(int overload) {
    this();
    class InSecondConstructor {}
    made.add(InSecondConstructor.class);
  }

  static Class<?> local(String s, int[] n) {
    class Local {
      class InLocal {}
    }
    made2.add(Local.InLocal.class);
    return Local.class;
  }

  static final List<Class<?>> made2 = new ArrayList<>();

  <T extends Number> Class<?> generic(T value, List<? super T> into) {
    return new Object() {}.getClass();
  }

  static String name(Class<?> c) {
    return c == null ? "null" : c.getName();
  }

  static String method(Method m) {
    return m == null ? "null" : m.getDeclaringClass().getName() + "." + m.getName();
  }

  static String constructor(Constructor<?> c) {
    return c == null ? "null" : c.getDeclaringClass().getName() + ".<init>"
        + c.getParameterTypes().length;
  }

  static String names(Class<?>[] classes) {
    List<String> names = new ArrayList<>();
    for (Class<?> c : classes) {
      // The library's own member classes differ between class libraries.
      if (!c.getName().startsWith("java.")) {
        names.add(c.getName());
      }
    }
    // The platform lists member classes in the order of the class file's records; so do we,
    // but the test does not depend on it.
    java.util.Collections.sort(names);
    return names.toString();
  }

  static void describe(Class<?> c) {
    System.out.println(c.getName() + ": declaring " + name(c.getDeclaringClass())
        + ", enclosing " + name(c.getEnclosingClass())
        + ", method " + method(c.getEnclosingMethod())
        + ", constructor " + constructor(c.getEnclosingConstructor())
        + ", simple '" + c.getSimpleName() + "', canonical " + c.getCanonicalName()
        + ", member " + c.isMemberClass() + ", local " + c.isLocalClass()
        + ", anonymous " + c.isAnonymousClass()
        + ", declared " + names(c.getDeclaredClasses()) + ", classes " + names(c.getClasses()));
  }

  public static void main(String[] args) throws Exception {
    Nesting n = new Nesting(1);
    List<Class<?>> classes = new ArrayList<>();
    classes.add(Nesting.class);
    classes.add(Member.class);
    classes.add(Member.Inner.class);
    classes.add(Member.Inner.Deeper.class);
    classes.add(Class.forName("Nesting$Member$Hidden"));
    classes.add(Member.Visible.class);
    classes.add(Member.Shape.class);
    classes.add(Base.class);
    classes.add(Derived.class);
    classes.add(Colour.class);
    classes.add(Colour.GREEN.getClass());
    classes.add(Colour.RED.getClass());
    classes.add(Colour.Tone.class);
    classes.add(Holder.InInterface.class);
    classes.add(fromStaticInitialiser.getClass());
    classes.add(fromInitialiser.getClass());
    classes.add(n.fromField.getClass());
    classes.addAll(n.made);
    classes.add(local("x", null));
    classes.addAll(made2);
    classes.add(n.generic(1, null));
    classes.add(new Thread() {}.getClass());
    classes.add(Member.Inner[].class);
    classes.add(Thread.State.class);
    classes.add(int.class);
    classes.add(int[][].class);
    for (Class<?> c : classes) {
      describe(c);
    }
    System.out.println(Colour.GREEN.getDeclaringClass().getName() + " " + Colour.GREEN.shade()
        + " " + Colour.valueOf("GREEN").ordinal());
    try {
      Colour.valueOf("BLUE");
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    try {
      Colour.Tone.valueOf("LIGHT");
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    System.out.println("done");
  }
}
