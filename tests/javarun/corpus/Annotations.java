import java.lang.annotation.Annotation;
import java.lang.annotation.ElementType;
import java.lang.annotation.Inherited;
import java.lang.annotation.Repeatable;
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;
import java.lang.annotation.Target;
import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.util.Arrays;

/**
 * Annotations read through reflection: every element kind with and without defaults, nested
 * annotations and arrays, equality and hash codes, toString, inherited and repeated
 * annotations, parameter annotations and element defaults.
 */
public class Annotations {
  enum Color { RED, GREEN { @Override public String toString() { return "green!"; } } }

  @Retention(RetentionPolicy.RUNTIME)
  @interface Num {
    int value() default 3;
  }

  // The element names fall into distinct buckets of java's member-default hash map, whose order
  // toString follows (names sharing one come in an order java does not fix).
  @Retention(RetentionPolicy.RUNTIME)
  @Target({ElementType.TYPE, ElementType.METHOD, ElementType.FIELD})
  @interface Kinds {
    byte b() default 1;
    char ch() default 'q';
    short s() default -2;
    int i();
    long j() default 5L;
    float f() default 1.5f;
    double dbl() default Double.NaN;
    boolean z1() default true;
    String str() default "tab\t\"quote\" \u00e9\u1234";
    Class<?> k() default int[][].class;
    Color color() default Color.GREEN;
    Num n() default @Num;
  }

  @Retention(RetentionPolicy.RUNTIME)
  @interface Arrays1 {
    byte[] bs() default {(byte) 0xff, 0};
    char[] cs() default {'\'', 'x'};
    short[] ss() default {7};
    int[] is() default {};
    long[] js() default {1L, -1L};
    float[] fs() default {Float.POSITIVE_INFINITY, -0.0f};
    double[] ds() default {Double.NEGATIVE_INFINITY, 0.25};
    boolean[] zs() default {false};
    String[] strs() default {"a", "b"};
    Class<?>[] ks() default {void.class, String.class};
    Color[] es() default {Color.RED, Color.GREEN};
    Num[] ns() default {@Num(1), @Num};
  }

  @Retention(RetentionPolicy.RUNTIME)
  @interface Plain {
    String text() default "";
    int[] nums() default {1, 2};
    Num inner() default @Num(8);
  }

  @Retention(RetentionPolicy.CLASS)
  @interface NotKept {}

  @Retention(RetentionPolicy.RUNTIME)
  @Inherited
  @interface Passed {
    String value();
  }

  @Retention(RetentionPolicy.RUNTIME)
  @interface Stays {}

  @Retention(RetentionPolicy.RUNTIME)
  @Repeatable(Tags.class)
  @Inherited
  @interface Tag {
    String value();
  }

  @Retention(RetentionPolicy.RUNTIME)
  @Inherited
  @interface Tags {
    Tag[] value();
  }

  @Retention(RetentionPolicy.RUNTIME)
  @Target(ElementType.PARAMETER)
  @interface P {
    int value();
  }

  @Kinds(i = 9)
  @Arrays1
  @NotKept
  @Passed("base")
  @Stays
  @Tag("one")
  @Tag("two")
  static class Base {
    @Kinds(i = 1, b = -1, ch = '\n', s = 300, j = -7L, f = -0.5f, dbl = 1e300, z1 = false,
        str = "", k = Base.class, color = Color.RED, n = @Num(-4))
    int field;

    @Plain(text = "x")
    @Deprecated
    public void plain(@P(1) int a, int b, @P(3) @NotKept String c) {}

    @Arrays1(bs = {}, cs = {'\u0000'}, ss = {-1, 1}, is = {1, 2, 3}, js = {Long.MIN_VALUE},
        fs = {Float.NaN}, ds = {Double.MIN_VALUE}, zs = {true, false}, strs = {"\\"},
        ks = {Base[].class}, es = {}, ns = {@Num(5)})
    public void arrays() {}

    @Tag("solo")
    public void single() {}

    public void none() {}
  }

  @Passed("derived")
  @Tag("three")
  static class Derived extends Base {}

  static class Plainly extends Base {}

  class Inner {
    Inner(@P(7) int x) {}
  }

  @FunctionalInterface
  interface Callback {
    void call();
  }

  static void show(String what, Object value) {
    System.out.println(what + ": " + value);
  }

  static String list(Annotation[] as) {
    StringBuilder sb = new StringBuilder("[");
    for (int i = 0; i < as.length; i++) {
      sb.append(i == 0 ? "" : " | ").append(as[i]);
    }
    return sb.append(']').toString();
  }

  public static void main(String[] args) throws Exception {
    Kinds onClass = Base.class.getAnnotation(Kinds.class);
    show("class kinds", onClass);
    show("values", onClass.b() + " " + (int) onClass.ch() + " " + onClass.s() + " " + onClass.i()
        + " " + onClass.j() + " " + onClass.f() + " " + onClass.dbl() + " " + onClass.z1() + " "
        + onClass.str() + " " + onClass.k() + " " + onClass.color() + " " + onClass.n().value());
    Field field = Base.class.getDeclaredField("field");
    Kinds onField = field.getAnnotation(Kinds.class);
    show("field kinds", onField);
    show("field values", onField.k() + " " + onField.color().name() + " " + onField.n());
    show("annotationType", onField.annotationType() + " " + onField.n().annotationType());
    show("class arrays", Base.class.getAnnotation(Arrays1.class));
    Method arrays = Base.class.getMethod("arrays");
    Arrays1 a = arrays.getAnnotation(Arrays1.class);
    show("method arrays", a);
    int[] is = a.is();
    is[0] = 99;
    show("arrays are copies", Arrays.toString(a.is()) + " " + (a.is() != a.is()));
    show("arrays values", Arrays.toString(a.js()) + " " + Arrays.toString(a.fs()) + " "
        + Arrays.toString(a.zs()) + " " + a.ks()[0].getName() + " " + a.ns()[0]);

    // Equality and hash codes (over values whose hash codes do not depend on identity).
    Method plain = Base.class.getMethod("plain", int.class, int.class, String.class);
    Plain p1 = plain.getAnnotation(Plain.class);
    Plain p2 = Base.class.getMethod("plain", int.class, int.class, String.class)
        .getAnnotation(Plain.class);
    show("plain", p1 + " hash " + p1.hashCode());
    show("equal copies", p1.equals(p2) + " " + (p1.hashCode() == p2.hashCode()));
    show("num hash", onField.n().hashCode() + " " + onClass.n().hashCode());
    show("num equals", onClass.n().equals(onField.n()) + " " + onClass.n().equals(onClass.n())
        + " " + onClass.n().equals("x") + " " + onClass.n().equals(null));
    Num foreign = new Num() {
      @Override
      public int value() {
        return 3;
      }

      @Override
      public Class<? extends Annotation> annotationType() {
        return Num.class;
      }
    };
    show("equals another implementation", onClass.n().equals(foreign) + " "
        + onField.n().equals(foreign));

    // Which annotations are present, and in which order.
    show("base declared", list(Base.class.getDeclaredAnnotations()).length() > 0);
    for (Annotation x : Base.class.getDeclaredAnnotations()) {
      show("  base has", x.annotationType().getSimpleName());
    }
    show("not kept", Base.class.isAnnotationPresent(NotKept.class) + " "
        + Base.class.isAnnotationPresent(Stays.class));
    show("derived annotations", list(Derived.class.getAnnotations()));
    show("derived declared", list(Derived.class.getDeclaredAnnotations()));
    show("plainly annotations", list(Plainly.class.getAnnotations()));
    show("plainly stays", Plainly.class.getAnnotation(Stays.class) + " "
        + Plainly.class.getDeclaredAnnotation(Passed.class));
    // Deprecated gained elements after Java 8: only its presence is compared.
    show("method annotations", plain.getAnnotations().length + " " + plain.getAnnotations()[0]
        + " deprecated " + plain.isAnnotationPresent(Deprecated.class));
    show("none", list(Base.class.getMethod("none").getDeclaredAnnotations()) + " "
        + Base.class.getMethod("none").getAnnotation(Plain.class));

    // Repeated annotations.
    show("base tags", list(Base.class.getAnnotationsByType(Tag.class)));
    show("base tag direct", Base.class.getAnnotation(Tag.class));
    show("base container", Base.class.getAnnotation(Tags.class));
    show("derived tags", list(Derived.class.getAnnotationsByType(Tag.class)));
    show("plainly tags", list(Plainly.class.getAnnotationsByType(Tag.class)));
    show("plainly declared tags", list(Plainly.class.getDeclaredAnnotationsByType(Tag.class)));
    show("single tags", list(Base.class.getMethod("single").getAnnotationsByType(Tag.class)));
    show("tags array type", Base.class.getAnnotationsByType(Tag.class).getClass().getName());

    // Parameters.
    Annotation[][] params = plain.getParameterAnnotations();
    for (int i = 0; i < params.length; i++) {
      show("param " + i, list(params[i]));
    }
    show("no params", Base.class.getMethod("none").getParameterAnnotations().length);
    Constructor<?> inner = Inner.class.getDeclaredConstructors()[0];
    Annotation[][] innerParams = inner.getParameterAnnotations();
    show("inner params", innerParams.length + " " + list(innerParams[0]) + " "
        + list(innerParams[1]));
    show("constructor annotations", list(inner.getDeclaredAnnotations()));

    // Element defaults.
    for (String name : new String[] {"b", "ch", "s", "i", "f", "str", "k", "color", "n"}) {
      show("default " + name, Kinds.class.getMethod(name).getDefaultValue());
    }
    Object fs = Arrays1.class.getMethod("fs").getDefaultValue();
    show("default fs", Arrays.toString((float[]) fs));
    Object ns = Arrays1.class.getMethod("ns").getDefaultValue();
    show("default ns", Arrays.toString((Object[]) ns) + " " + ns.getClass().getName());
    show("no default", Base.class.getMethod("none").getDefaultValue());

    // Meta-annotations of annotation types and of an interface.
    show("retention", Kinds.class.getAnnotation(Retention.class));
    show("target", Kinds.class.getAnnotation(Target.class));
    show("repeatable", Tag.class.getAnnotation(Repeatable.class));
    show("inherited", Tag.class.isAnnotationPresent(Inherited.class) + " "
        + Num.class.isAnnotationPresent(Inherited.class));
    show("functional", Callback.class.getAnnotation(FunctionalInterface.class));
    show("is annotation", Kinds.class.isAnnotation() + " " + Base.class.isAnnotation());
    show("primitive", list(int.class.getAnnotations()) + " " + list(int[].class.getAnnotations()));

    try {
      Base.class.getAnnotation(null);
    } catch (NullPointerException e) {
      show("null type", "NullPointerException");
    }
  }
}
