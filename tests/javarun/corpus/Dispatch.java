import java.util.ArrayList;
import java.util.List;

/**
 * Method dispatch and member access: overriding through several levels with super calls, field
 * hiding, static methods that do not dispatch, overload choice by static type, covariant and
 * generic bridge methods, default-method conflicts resolved by the class, interface static
 * methods, private members reached from nested classes, instanceof and casts.
 */
public class Dispatch {
  private int secret = 7;

  private static String hidden() {
    return "private static";
  }

  static class A {
    String name = "A.name";

    String who() {
      return "A";
    }

    static String kind() {
      return "static A";
    }

    A self() {
      return this;
    }

    String chain() {
      return "A";
    }
  }

  static class B extends A {
    String name = "B.name";

    @Override
    String who() {
      return "B<" + super.who() + ">";
    }

    static String kind() {
      return "static B";
    }

    @Override
    B self() {
      return this;
    }

    @Override
    String chain() {
      return "B" + super.chain();
    }
  }

  static final class C extends B {
    @Override
    String who() {
      return "C<" + super.who() + ">";
    }

    @Override
    String chain() {
      return "C" + super.chain();
    }
  }

  interface Left {
    default String greet() {
      return "left";
    }

    static String util() {
      return "Left.util";
    }
  }

  interface Right {
    default String greet() {
      return "right";
    }
  }

  static class Both implements Left, Right {
    @Override
    public String greet() {
      return Left.super.greet() + "+" + Right.super.greet();
    }
  }

  interface Transformer<T> {
    T apply(T value);
  }

  static class Doubler implements Transformer<Integer> {
    @Override
    public Integer apply(Integer value) {
      return value * 2;
    }
  }

  abstract static class Animal implements Comparable<Animal> {
    abstract int legs();

    @Override
    public int compareTo(Animal other) {
      return legs() - other.legs();
    }
  }

  static String over(Object o) {
    return "Object";
  }

  static String over(String s) {
    return "String";
  }

  static String over(A a) {
    return "A";
  }

  static String over(B b) {
    return "B";
  }

  class Peeker {
    int peek() {
      return secret + hidden().length();
    }
  }

  @SuppressWarnings({"unchecked", "rawtypes"})
  public static void main(String[] args) {
    A[] objects = {new A(), new B(), new C()};
    StringBuilder out = new StringBuilder();
    for (A a : objects) {
      out.append(a.who()).append(' ').append(a.name).append(' ').append(a.chain()).append(' ')
          .append(a.self().getClass().getSimpleName()).append(" | ");
    }
    System.out.println(out);
    A declaredA = new C();
    B declaredB = new C();
    System.out.println(declaredA.name + " " + declaredB.name + " " + ((A) declaredB).name + " "
        + A.kind() + " " + B.kind() + " " + over(declaredA) + " " + over(declaredB) + " "
        + over((Object) "s") + " " + over("s") + " " + over(null == args ? null : (A) null));
    System.out.println(new Both().greet() + " " + Left.util() + " " + ((Left) new Both()).greet());
    Transformer raw = new Doubler();
    System.out.println(raw.apply(21));
    try {
      raw.apply("not an integer");
    } catch (ClassCastException e) {
      System.out.println("bridge cast: ClassCastException");
    }
    List<Animal> animals = new ArrayList<Animal>();
    for (final int legs : new int[] {4, 2, 8, 0}) {
      animals.add(new Animal() {
        @Override
        int legs() {
          return legs;
        }
      });
    }
    Animal least = animals.get(0);
    for (Animal a : animals) {
      if (a.compareTo(least) < 0) {
        least = a;
      }
    }
    System.out.println("fewest legs " + least.legs());
    System.out.println(new Dispatch().new Peeker().peek());
    Object o = new C();
    Object nothing = null;
    System.out.println((o instanceof A) + " " + (o instanceof B) + " " + (o instanceof Left) + " "
        + (nothing instanceof Object) + " " + (o instanceof Comparable) + " "
        + (new int[0] instanceof Object) + " " + (new C[0] instanceof A[]) + " "
        + (new Object[0] instanceof A[]));
    A casted = (A) null;
    try {
      B wrong = (B) new A();
      System.out.println(wrong);
    } catch (ClassCastException e) {
      System.out.println("downcast: ClassCastException " + (casted == null));
    }
  }
}
