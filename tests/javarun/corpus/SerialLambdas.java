import java.io.Serializable;
import java.lang.invoke.SerializedLambda;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;
import java.util.function.*;

/** Serializable lambdas and method references, marker interfaces and bridge methods. */
public class SerialLambdas {
  interface Marker {}

  interface Other {
    default String other() {
      return "other";
    }
  }

  interface Sink<T> {
    String take(T t);
  }

  interface StringSink extends Sink<String> {
    @Override
    String take(String s);
  }

  interface Wide {
    Object m(String s);
  }

  interface Narrow {
    CharSequence m(String s);
  }

  interface Maker<T> {
    T make();
  }

  interface NumberMaker extends Maker<Number> {
    @Override
    Integer make();
  }

  private final String name;

  SerialLambdas(String name) {
    this.name = name;
  }

  String tag(String s) {
    return name + ":" + s;
  }

  static String shout(String s) {
    return s.toUpperCase();
  }

  static SerializedLambda replace(Object lambda) throws Exception {
    Method m = lambda.getClass().getDeclaredMethod("writeReplace");
    m.setAccessible(true);
    System.out.println("writeReplace modifiers " + m.getModifiers() + " returns "
        + m.getReturnType().getName());
    return (SerializedLambda) m.invoke(lambda);
  }

  static Object back(SerializedLambda sl) throws Exception {
    Method d = SerialLambdas.class.getDeclaredMethod("$deserializeLambda$", SerializedLambda.class);
    d.setAccessible(true);
    return d.invoke(null, sl);
  }

  static void show(String what, Object lambda) throws Exception {
    System.out.println("== " + what);
    System.out.println("serializable " + (lambda instanceof Serializable));
    SerializedLambda sl = replace(lambda);
    System.out.println("capturingClass " + sl.getCapturingClass());
    System.out.println("functionalInterfaceClass " + sl.getFunctionalInterfaceClass());
    System.out.println("functionalInterfaceMethodName " + sl.getFunctionalInterfaceMethodName());
    System.out.println(
        "functionalInterfaceMethodSignature " + sl.getFunctionalInterfaceMethodSignature());
    System.out.println("implClass " + sl.getImplClass());
    System.out.println("implMethodName " + sl.getImplMethodName());
    System.out.println("implMethodSignature " + sl.getImplMethodSignature());
    System.out.println("implMethodKind " + sl.getImplMethodKind());
    System.out.println("instantiatedMethodType " + sl.getInstantiatedMethodType());
    System.out.println("capturedArgCount " + sl.getCapturedArgCount());
    for (int i = 0; i < sl.getCapturedArgCount(); i++) {
      Object arg = sl.getCapturedArg(i);
      System.out.println("capturedArg " + i + " " + (arg instanceof SerialLambdas ? "this" : arg)
          + " " + arg.getClass().getName());
    }
    System.out.println(sl);
    Object again = back(sl);
    System.out.println("back is new " + (again != lambda) + ", same class "
        + (again.getClass() == lambda.getClass()));
  }

  public static void main(String[] args) throws Exception {
    Runnable r = (Runnable & Serializable) () -> System.out.println("ran");
    r.run();
    show("runnable", r);
    ((Runnable) back(replace(r))).run();

    int i = 7;
    long l = 1L << 40;
    double d = 2.5;
    float f = 1.5f;
    char c = 'q';
    byte b = -3;
    short s = 300;
    boolean z = true;
    String text = "txt";
    Supplier<String> all = (Supplier<String> & Serializable)
        () -> i + " " + l + " " + d + " " + f + " " + c + " " + b + " " + s + " " + z + " " + text;
    System.out.println(all.get());
    show("captures", all);
    @SuppressWarnings("unchecked")
    Supplier<String> allBack = (Supplier<String>) back(replace(all));
    System.out.println(allBack.get());

    SerialLambdas self = new SerialLambdas("me");
    self.instance();

    Function<String, String> st = (Function<String, String> & Serializable) SerialLambdas::shout;
    System.out.println(st.apply("static"));
    show("static ref", st);
    Function<String, Integer> parse = (Function<String, Integer> & Serializable) Integer::parseInt;
    System.out.println(parse.apply("42") + 1);
    show("parseInt", parse);
    String prefix = "pre-";
    Function<String, String> bound = (Function<String, String> & Serializable) prefix::concat;
    System.out.println(bound.apply("fix"));
    show("bound", bound);
    @SuppressWarnings("unchecked")
    Function<String, String> boundBack = (Function<String, String>) back(replace(bound));
    System.out.println(boundBack.apply("again"));
    ToIntFunction<CharSequence> len =
        (ToIntFunction<CharSequence> & Serializable) CharSequence::length;
    System.out.println(len.applyAsInt("four"));
    show("interface ref", len);
    Supplier<List<String>> ctor = (Supplier<List<String>> & Serializable) ArrayList::new;
    System.out.println(ctor.get().size());
    show("constructor", ctor);
    IntFunction<int[]> arrays = (IntFunction<int[]> & Serializable) int[]::new;
    System.out.println(arrays.apply(3).length);
    show("array constructor", arrays);

    // A serialized form that matches none of the class's lambdas.
    SerializedLambda wrong = new SerializedLambda(SerialLambdas.class, "java/lang/Runnable",
        "run", "()V", 6, "SerialLambdas", "nothing", "()V", "()V", new Object[0]);
    try {
      back(wrong);
    } catch (InvocationTargetException e) {
      System.out.println("wrong: " + e.getCause());
    }

    // Markers.
    Runnable marked = (Runnable & Marker) () -> System.out.println("marked ran");
    marked.run();
    System.out.println("marker " + (marked instanceof Marker) + " serializable "
        + (marked instanceof Serializable));
    for (Class<?> k : marked.getClass().getInterfaces()) {
      System.out.println("  implements " + k.getName());
    }
    Runnable two = (Runnable & Marker & Other) () -> {};
    System.out.println(((Other) two).other() + " " + (two instanceof Marker));
    for (Class<?> k : two.getClass().getInterfaces()) {
      System.out.println("  implements " + k.getName());
    }
    Object both = (Runnable & Marker & Serializable) () -> {};
    for (Class<?> k : both.getClass().getInterfaces()) {
      System.out.println("  implements " + k.getName());
    }
    System.out.println(
        "non-capturing marked site answers one object " + (markedOnce() == markedOnce()));

    // Bridges.
    StringSink sink = x -> "took " + x;
    System.out.println(sink.take("a"));
    Sink<String> general = sink;
    System.out.println(general.take("b"));
    @SuppressWarnings({"unchecked", "rawtypes"})
    Sink<Object> raw = (Sink) sink;
    try {
      raw.take(Integer.valueOf(5));
    } catch (ClassCastException e) {
      System.out.println("bridge cast fails: ClassCastException");
    }
    NumberMaker nm = () -> 12;
    Maker<Number> mk = nm;
    System.out.println(nm.make() + " " + mk.make());
    int methods = 0;
    for (Method m : sink.getClass().getDeclaredMethods()) {
      if (m.getName().equals("take")) {
        methods++;
      }
    }
    System.out.println("take methods " + methods);
    // An intersection whose two methods differ in erasure: one method and one bridge.
    Object wide = (Wide & Narrow) x -> x + "!";
    System.out.println(((Wide) wide).m("w") + " " + ((Narrow) wide).m("n"));
    methods = 0;
    for (Method m : wide.getClass().getDeclaredMethods()) {
      if (m.getName().equals("m")) {
        methods++;
      }
    }
    System.out.println("m methods " + methods + ", wide " + (wide instanceof Wide));
    Object wideSerial = (Wide & Narrow & Serializable) x -> x + "#";
    System.out.println(((Wide) wideSerial).m("s") + " " + ((Narrow) wideSerial).m("t"));
    show("bridged intersection", wideSerial);
    StringSink serialSink = (StringSink & Serializable) x -> "serial " + x;
    System.out.println(((Sink<String>) serialSink).take("c"));
    show("bridged", serialSink);
  }

  static Runnable markedOnce() {
    return (Runnable & Marker) () -> {};
  }

  void instance() throws Exception {
    Function<String, String> tagger = (Function<String, String> & Serializable) this::tag;
    System.out.println(tagger.apply("x"));
    show("this ref", tagger);
    Supplier<String> lam = (Supplier<String> & Serializable) () -> name + "!";
    System.out.println(lam.get());
    show("this lambda", lam);
  }
}
