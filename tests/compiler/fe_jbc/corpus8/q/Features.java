package q;

import java.io.Closeable;
import java.io.IOException;
import java.lang.annotation.ElementType;
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;
import java.lang.annotation.Target;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Function;
import java.util.function.Supplier;

// Constructs that reach a class file, one of each where possible.
public class Features<T extends Comparable<T>> implements Runnable {
  @Retention(RetentionPolicy.RUNTIME)
  @Target({
    ElementType.TYPE,
    ElementType.METHOD,
    ElementType.FIELD,
    ElementType.PARAMETER,
    ElementType.CONSTRUCTOR
  })
  public @interface Everything {
    byte b() default 1;
    char c() default 'c';
    short s() default 2;
    int i() default 3;
    long j() default 4L;
    float f() default 5.5f;
    double d() default 6.5;
    boolean z() default true;
    String str() default "s";
    Class<?> cls() default Object.class;
    Color color() default Color.RED;
    Retention nested() default @Retention(RetentionPolicy.CLASS);
    int[] ints() default {1, 2};
    String[] none() default {};
  }

  @Retention(RetentionPolicy.CLASS)
  @interface Invisible {}

  @Target(ElementType.TYPE_USE)
  @Retention(RetentionPolicy.RUNTIME)
  @interface TypeUse {}

  public enum Color {
    RED,
    GREEN {
      @Override
      public String toString() {
        return "green";
      }
    };
  }

  public interface Shape {
    double area();

    default String describe() {
      return "shape " + area();
    }

    static Shape unit() {
      return () -> 1.0;
    }
  }

  static final byte B = 1;
  static final char C = 'x';
  static final short S = 300;
  static final int I = 70000;
  static final long J = 1L << 40;
  static final float F = 1.5f;
  static final double D = 2.5;
  static final boolean Z = true;
  static final String STR = "constant";
  private static boolean flag;
  @Everything private volatile int counter;
  private transient List<@TypeUse String> names = new ArrayList<>();

  @Everything(i = 9, color = Color.GREEN)
  @Invisible
  public Features() {}

  public void run() {
    counter++;
  }

  public synchronized int sync(@Everything int a, int... rest) {
    synchronized (this) {
      return a + rest.length;
    }
  }

  public String switches(String s, Color c) {
    switch (s) {
      case "a":
        return "A";
      case "b":
        return "B";
      default:
        break;
    }
    switch (c) {
      case RED:
        return "r";
      default:
        return "o";
    }
  }

  public int tryForms(Closeable c) throws IOException {
    try (Closeable d = c) {
      return Integer.parseInt("1");
    } catch (NumberFormatException | IllegalStateException e) {
      return -1;
    } finally {
      flag = !flag;
    }
  }

  public Supplier<String> lambdas(Function<String, Integer> f) {
    Runnable r = this::run;
    r.run();
    return () -> String.valueOf(f.apply("x"));
  }

  public Object inner() {
    class Local implements Runnable {
      public void run() {}
    }
    Object anonymous =
        new Object() {
          @Override
          public String toString() {
            return "anon";
          }
        };
    return new Local().toString() + anonymous;
  }

  public class Inner {
    int value() {
      return counter;
    }
  }

  public static class Nested implements Comparable<Nested> {
    public int compareTo(Nested o) {
      return 0;
    }
  }

  public void asserts(int x) {
    assert x > 0 : "positive";
  }

  public long wide(long a) {
    long l0 = a, l1 = a, l2 = a, l3 = a, l4 = a, l5 = a, l6 = a, l7 = a, l8 = a, l9 = a;
    long m0 = a, m1 = a, m2 = a, m3 = a, m4 = a, m5 = a, m6 = a, m7 = a, m8 = a, m9 = a;
    long n0 = a, n1 = a, n2 = a, n3 = a, n4 = a, n5 = a, n6 = a, n7 = a, n8 = a, n9 = a;
    long o0 = a, o1 = a, o2 = a, o3 = a, o4 = a, o5 = a, o6 = a, o7 = a, o8 = a, o9 = a;
    long p0 = a, p1 = a, p2 = a, p3 = a, p4 = a, p5 = a, p6 = a, p7 = a, p8 = a, p9 = a;
    long q0 = a, q1 = a, q2 = a, q3 = a, q4 = a, q5 = a, q6 = a, q7 = a, q8 = a, q9 = a;
    long r0 = a, r1 = a, r2 = a, r3 = a, r4 = a, r5 = a, r6 = a, r7 = a, r8 = a, r9 = a;
    int i = 0;
    i += 1000;
    return l0 + l9 + m9 + n9 + o9 + p9 + q9 + r0 + r9 + i + l1 + l2 + l3 + l4 + l5 + l6 + l7
        + l8 + m0 + m1 + m2 + m3 + m4 + m5 + m6 + m7 + m8 + n0 + n1 + n2 + n3 + n4 + n5 + n6
        + n7 + n8 + o0 + o1 + o2 + o3 + o4 + o5 + o6 + o7 + o8 + p0 + p1 + p2 + p3 + p4 + p5
        + p6 + p7 + p8 + q0 + q1 + q2 + q3 + q4 + q5 + q6 + q7 + q8 + r1 + r2 + r3 + r4 + r5
        + r6 + r7 + r8;
  }

  public int tables(int k) {
    switch (k) {
      case 1: return 10;
      case 2: return 20;
      case 3: return 30;
      case 1000: return 40;
      default: return 0;
    }
  }

  public <U extends T> U generic(U u, List<? super U> sink) {
    sink.add(u);
    return u;
  }

  public native void nat();

  public static abstract class Base<V> {
    abstract V get();
  }

  public static class Derived extends Base<String> {
    String get() {
      return "bridge";
    }
  }
}
