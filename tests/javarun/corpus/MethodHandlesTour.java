import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandleInfo;
import java.lang.invoke.MethodHandleProxies;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.lang.invoke.SwitchPoint;
import java.util.Arrays;
import java.util.List;

/**
 * java.lang.invoke's handles: look-ups and their failures, invokeExact and invoke over every
 * primitive kind and references, asType, the combinators, spreaders and collectors.
 */
public class MethodHandlesTour {
  interface Shape {
    double area();

    default String describe() {
      return "shape of area " + area();
    }
  }

  static class Square implements Shape {
    private final double side;

    Square(double side) {
      this.side = side;
    }

    @Override
    public double area() {
      return side * side;
    }

    @Override
    public String toString() {
      return "Square(" + side + ")";
    }
  }

  static class Base {
    String who() {
      return "base";
    }
  }

  static class Derived extends Base {
    @Override
    String who() {
      return "derived";
    }

    static MethodHandle superWho() throws ReflectiveOperationException {
      return MethodHandles.lookup().findSpecial(Base.class, "who",
          MethodType.methodType(String.class), Derived.class);
    }

    static MethodHandle superWhoReflected() throws ReflectiveOperationException {
      return MethodHandles.lookup().unreflectSpecial(Base.class.getDeclaredMethod("who"),
          Derived.class);
    }
  }

  static class Other {
    private static int hidden() {
      return 2;
    }

    int inst() {
      return 3;
    }

    static int st() {
      return 4;
    }

    int f;
    static String sf = "s";
  }

  private int count = 5;
  private static long total = 100L;
  private final String name;

  MethodHandlesTour(String name) {
    this.name = name;
  }

  private MethodHandlesTour() {
    this("none");
  }

  private String greet(String who, int times) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < times; i++) {
      b.append(name).append(" greets ").append(who).append(';');
    }
    return b.toString();
  }

  static String join(String sep, String... parts) {
    return String.join(sep, parts);
  }

  static boolean flip(boolean z) {
    return !z;
  }

  static byte b(byte x) {
    return (byte) (x + 1);
  }

  static short s(short x) {
    return (short) (x * 2);
  }

  static char c(char x) {
    return Character.toUpperCase(x);
  }

  static long l(long x, int y) {
    return x << y;
  }

  static float f(float x) {
    return x / 2;
  }

  static double d(double x, double y) {
    return Math.pow(x, y);
  }

  static void noisy(String s) {
    System.out.println("noisy " + s);
  }

  static int boom(int x) {
    throw new IllegalStateException("boom " + x);
  }

  interface Step {
    Object call() throws Throwable;
  }

  static void t(String what, Step step) {
    try {
      System.out.println(what + " -> " + step.call());
    } catch (Throwable e) {
      String m = String.valueOf(e.getMessage());
      int from = m.indexOf(", from ");
      if (from >= 0) {
        m = m.substring(0, from);
      }
      if (e instanceof ClassCastException || e instanceof NullPointerException
          || e instanceof ArrayIndexOutOfBoundsException || e instanceof ArrayStoreException) {
        m = "";
      }
      System.out.println(what + " !! " + e.getClass().getName() + ": " + m);
    }
  }

  public static void main(String[] args) throws Throwable {
    MethodHandles.Lookup l = MethodHandles.lookup();
    System.out.println("lookup class " + l.lookupClass().getName());

    // Look-ups.
    MethodType intInt = MethodType.methodType(int.class, int.class);
    MethodHandle max =
        l.findStatic(Math.class, "max", MethodType.methodType(int.class, int.class, int.class));
    System.out.println(max + " " + max.type());
    int m = (int) max.invokeExact(3, 9);
    System.out.println("max " + m);
    MethodHandle greet = l.findVirtual(MethodHandlesTour.class, "greet",
        MethodType.methodType(String.class, String.class, int.class));
    MethodHandlesTour tour = new MethodHandlesTour("ann");
    String g = (String) greet.invokeExact(tour, "bob", 2);
    System.out.println(g);
    MethodHandle area = l.findVirtual(Shape.class, "area", MethodType.methodType(double.class));
    MethodHandle describe =
        l.findVirtual(Shape.class, "describe", MethodType.methodType(String.class));
    Shape sq = new Square(3);
    double a = (double) area.invokeExact(sq);
    System.out.println("area " + a + " " + (String) describe.invokeExact(sq));
    MethodHandle toStr = l.findVirtual(Object.class, "toString",
        MethodType.methodType(String.class));
    System.out.println((String) toStr.invokeExact((Object) sq));
    MethodHandle ctor = l.findConstructor(Square.class,
        MethodType.methodType(void.class, double.class));
    Square made = (Square) ctor.invokeExact(2.5);
    System.out.println("made " + made + " area " + made.area());
    MethodHandle priv = l.findConstructor(MethodHandlesTour.class,
        MethodType.methodType(void.class));
    System.out.println("private ctor " + ((MethodHandlesTour) priv.invokeExact()).name);
    MethodHandle getCount = l.findGetter(MethodHandlesTour.class, "count", int.class);
    MethodHandle setCount = l.findSetter(MethodHandlesTour.class, "count", int.class);
    setCount.invokeExact(tour, 42);
    System.out.println("count " + (int) getCount.invokeExact(tour));
    MethodHandle getTotal = l.findStaticGetter(MethodHandlesTour.class, "total", long.class);
    MethodHandle setTotal = l.findStaticSetter(MethodHandlesTour.class, "total", long.class);
    setTotal.invokeExact(7L);
    System.out.println("total " + (long) getTotal.invokeExact() + " " + total);
    MethodHandle sfGetter = l.findStaticGetter(Other.class, "sf", String.class);
    System.out.println("sf " + (String) sfGetter.invokeExact());
    MethodHandle unreflected =
        l.unreflect(String.class.getMethod("concat", String.class));
    System.out.println((String) unreflected.invokeExact("con", "cat"));
    MethodHandle uctor = l.unreflectConstructor(StringBuilder.class.getConstructor(String.class));
    System.out.println(((StringBuilder) uctor.invokeExact("sb")).reverse());

    // Look-up failures.
    t("no such method", () -> l.findStatic(MethodHandlesTour.class, "nope",
        MethodType.methodType(void.class, int.class)));
    t("private of another class", () -> l.findStatic(Other.class, "hidden",
        MethodType.methodType(int.class)));
    t("virtual as static", () -> l.findStatic(Other.class, "inst",
        MethodType.methodType(int.class)));
    t("static as virtual", () -> l.findVirtual(Other.class, "st",
        MethodType.methodType(int.class)));
    t("no such field", () -> l.findGetter(Other.class, "g", int.class));
    t("static field as instance", () -> l.findGetter(Other.class, "sf", String.class));
    t("instance field as static", () -> l.findStaticGetter(Other.class, "f", int.class));
    t("no such constructor", () -> l.findConstructor(Other.class,
        MethodType.methodType(void.class, int.class)));
    t("wrong field type", () -> l.findGetter(MethodHandlesTour.class, "count", long.class));
    t("public lookup of a private", () -> MethodHandles.publicLookup().findVirtual(
        MethodHandlesTour.class, "greet",
        MethodType.methodType(String.class, String.class, int.class)));

    // Every primitive kind, exactly.
    MethodHandle hz = l.findStatic(MethodHandlesTour.class, "flip",
        MethodType.methodType(boolean.class, boolean.class));
    MethodHandle hb = l.findStatic(MethodHandlesTour.class, "b",
        MethodType.methodType(byte.class, byte.class));
    MethodHandle hs = l.findStatic(MethodHandlesTour.class, "s",
        MethodType.methodType(short.class, short.class));
    MethodHandle hc = l.findStatic(MethodHandlesTour.class, "c",
        MethodType.methodType(char.class, char.class));
    MethodHandle hl = l.findStatic(MethodHandlesTour.class, "l",
        MethodType.methodType(long.class, long.class, int.class));
    MethodHandle hf = l.findStatic(MethodHandlesTour.class, "f",
        MethodType.methodType(float.class, float.class));
    MethodHandle hd = l.findStatic(MethodHandlesTour.class, "d",
        MethodType.methodType(double.class, double.class, double.class));
    boolean z = (boolean) hz.invokeExact(false);
    byte b = (byte) hb.invokeExact((byte) 126);
    short s = (short) hs.invokeExact((short) 300);
    char c = (char) hc.invokeExact('q');
    long lv = (long) hl.invokeExact(3L, 40);
    float fv = (float) hf.invokeExact(5f);
    double dv = (double) hd.invokeExact(2.0, 10.0);
    System.out.println(z + " " + b + " " + s + " " + c + " " + lv + " " + fv + " " + dv);
    MethodHandle noisy = l.findStatic(MethodHandlesTour.class, "noisy",
        MethodType.methodType(void.class, String.class));
    noisy.invokeExact("exact");
    noisy.invoke((Object) "generic");

    // invokeExact's type checks, invoke's adaptations.
    t("exact boxed", () -> {
      Object o = max.invokeExact((Object) 1, (Object) 2);
      return o;
    });
    t("exact wrong return", () -> {
      long r = (long) max.invokeExact(1, 2);
      return r;
    });
    t("exact no result", () -> {
      max.invokeExact(1, 2);
      return "none";
    });
    t("invoke boxed", () -> {
      Object o = max.invoke((Object) 1, (Object) 2);
      return o;
    });
    t("invoke widened", () -> {
      long r = (long) max.invoke((byte) 1, 'A');
      return r;
    });
    t("invoke Integer", () -> {
      Integer r = (Integer) max.invoke(Integer.valueOf(4), 2);
      return r;
    });
    t("invoke void result", () -> {
      max.invoke(1, 2);
      return "dropped";
    });
    t("invoke bad cast", () -> {
      int r = (int) max.invoke((Object) "x", 2);
      return r;
    });
    t("invoke null unboxed", () -> {
      int r = (int) max.invoke((Integer) null, 2);
      return r;
    });
    t("invoke narrowing", () -> {
      short r = (short) max.invoke(1, 2);
      return r;
    });
    MethodHandle nul = null;
    t("null handle", () -> {
      int r = (int) nul.invokeExact(1, 2);
      return r;
    });
    t("exception through handle", () -> {
      MethodHandle boom = l.findStatic(MethodHandlesTour.class, "boom", intInt);
      int r = (int) boom.invokeExact(7);
      return r;
    });
    t("null receiver", () -> {
      String r = (String) greet.invokeExact((MethodHandlesTour) null, "x", 1);
      return r;
    });

    // asType.
    t("asType box", () -> max.asType(MethodType.methodType(Object.class, Object.class,
        Object.class)).invokeWithArguments(5, 6));
    t("asType widen", () -> {
      MethodHandle w = max.asType(MethodType.methodType(double.class, short.class, byte.class));
      double r = (double) w.invokeExact((short) 9, (byte) 10);
      return r;
    });
    t("asType Number", () -> {
      MethodHandle w = max.asType(MethodType.methodType(Number.class, Integer.class,
          int.class));
      Number r = (Number) w.invokeExact(Integer.valueOf(11), 3);
      return r;
    });
    t("asType void", () -> {
      MethodHandle w = noisy.asType(MethodType.methodType(int.class, String.class));
      int r = (int) w.invokeExact("as int");
      return r;
    });
    t("asType bad", () -> max.asType(MethodType.methodType(int.class, String.class,
        int.class)));
    t("asType narrowing", () -> max.asType(MethodType.methodType(short.class, int.class,
        int.class)));
    t("asType boolean", () -> max.asType(MethodType.methodType(int.class, boolean.class,
        int.class)));
    t("asType same", () -> max.asType(max.type()) == max);

    // invokeWithArguments.
    t("iwa", () -> max.invokeWithArguments(3, 9));
    t("iwa list", () -> greet.invokeWithArguments(Arrays.asList(tour, "list", 1)));
    t("iwa bad count", () -> max.invokeWithArguments(3));
    t("iwa varargs", () -> l.findStatic(MethodHandlesTour.class, "join",
        MethodType.methodType(String.class, String.class, String[].class))
        .invokeWithArguments("-", "a", "b", "c"));

    // Combinators.
    MethodHandle bound = greet.bindTo(tour);
    System.out.println(bound.type() + " " + (String) bound.invokeExact("bound", 1));
    t("bindTo primitive", () -> max.bindTo(3));
    t("bindTo wrong", () -> greet.bindTo("not a tour"));
    MethodHandle five = MethodHandles.insertArguments(max, 0, 5);
    System.out.println(five.type() + " " + (int) five.invokeExact(4) + " "
        + (int) five.invokeExact(8));
    t("insert wrong", () -> MethodHandles.insertArguments(max, 0, "s"));
    t("insert too many", () -> MethodHandles.insertArguments(max, 1, 1, 2));
    MethodHandle dropped = MethodHandles.dropArguments(max, 1, String.class, long.class);
    System.out.println(dropped.type() + " " + (int) dropped.invokeExact(1, "x", 9L, 2));
    MethodHandle dropList = MethodHandles.dropArguments(max, 0,
        Arrays.<Class<?>>asList(Object.class));
    System.out.println(dropList.type());
    MethodHandle k = MethodHandles.constant(String.class, "konst");
    System.out.println(k.type() + " " + (String) k.invokeExact());
    MethodHandle kd = MethodHandles.constant(double.class, 3);
    System.out.println(kd.type() + " " + (double) kd.invokeExact());
    t("constant wrong", () -> MethodHandles.constant(int.class, "x"));
    t("constant void", () -> MethodHandles.constant(void.class, null));
    MethodHandle id = MethodHandles.identity(long.class);
    System.out.println(id.type() + " " + (long) id.invokeExact(77L));
    MethodHandle toS = l.findStatic(String.class, "valueOf",
        MethodType.methodType(String.class, int.class));
    MethodHandle maxText = MethodHandles.filterReturnValue(max, toS);
    System.out.println(maxText.type() + " " + (String) maxText.invokeExact(1, 2));
    t("filter mismatch", () -> MethodHandles.filterReturnValue(max,
        MethodHandles.identity(String.class)));
    MethodHandle len = l.findVirtual(String.class, "length", MethodType.methodType(int.class));
    MethodHandle maxLen = MethodHandles.filterArguments(max, 0, len, len);
    System.out.println(maxLen.type() + " " + (int) maxLen.invokeExact("abc", "de"));
    MethodHandle isEmpty =
        l.findVirtual(String.class, "isEmpty", MethodType.methodType(boolean.class));
    MethodHandle ifEmpty = MethodHandles.guardWithTest(isEmpty,
        MethodHandles.dropArguments(MethodHandles.constant(String.class, "empty"), 0,
            String.class),
        l.findVirtual(String.class, "toUpperCase", MethodType.methodType(String.class)));
    System.out.println((String) ifEmpty.invokeExact("") + " " + (String) ifEmpty.invokeExact("x"));
    t("guard mismatch", () -> MethodHandles.guardWithTest(
        MethodHandles.constant(boolean.class, true), max, MethodHandles.identity(int.class)));
    MethodHandle swapped = MethodHandles.permuteArguments(
        l.findVirtual(String.class, "concat", MethodType.methodType(String.class,
            String.class)),
        MethodType.methodType(String.class, String.class, String.class), 1, 0);
    System.out.println((String) swapped.invokeExact("a", "b"));
    MethodHandle twice = MethodHandles.permuteArguments(max,
        MethodType.methodType(int.class, int.class), 0, 0);
    System.out.println((int) twice.invokeExact(6));
    MethodHandle folded = MethodHandles.foldArguments(
        MethodHandles.dropArguments(id, 1, long.class),
        MethodHandles.identity(long.class));
    System.out.println(folded.type() + " " + (long) folded.invokeExact(12L));
    MethodHandle caught = MethodHandles.catchException(
        l.findStatic(MethodHandlesTour.class, "boom", intInt), IllegalStateException.class,
        MethodHandles.dropArguments(MethodHandles.constant(int.class, -1), 0,
            IllegalStateException.class, int.class));
    System.out.println("caught " + (int) caught.invokeExact(3));
    MethodHandle thrower =
        MethodHandles.throwException(String.class, UnsupportedOperationException.class);
    t("thrower", () -> {
      String r = (String) thrower.invokeExact(new UnsupportedOperationException("thrown"));
      return r;
    });
    MethodHandle getter = MethodHandles.arrayElementGetter(int[].class);
    MethodHandle setter = MethodHandles.arrayElementSetter(String[].class);
    int[] ints = {4, 5, 6};
    String[] texts = new String[2];
    setter.invokeExact(texts, 1, "set");
    System.out.println((int) getter.invokeExact(ints, 2) + " " + Arrays.toString(texts));
    t("array out of bounds", () -> {
      int r = (int) getter.invokeExact(ints, 3);
      return r;
    });
    t("array store", () -> {
      MethodHandle os = MethodHandles.arrayElementSetter(Object[].class);
      os.invokeExact((Object[]) texts, 0, (Object) Integer.valueOf(1));
      return "stored";
    });
    MethodHandle exact = MethodHandles.exactInvoker(max.type());
    System.out.println(exact.type() + " " + (int) exact.invokeExact(max, 2, 3));
    MethodHandle generic = MethodHandles.invoker(MethodType.methodType(Object.class,
        Object.class, Object.class));
    System.out.println((Object) generic.invokeExact(max, (Object) 8, (Object) 1));
    MethodHandle viaFind = l.findVirtual(MethodHandle.class, "invokeExact", max.type());
    System.out.println((int) viaFind.invokeExact(max, 10, 20));

    // Spreaders and collectors, varargs.
    MethodHandle spread = max.asSpreader(Object[].class, 2);
    System.out.println(spread.type() + " " + (int) spread.invokeExact(new Object[] {1, 7}));
    t("spread wrong length", () -> {
      int r = (int) spread.invokeExact(new Object[] {1});
      return r;
    });
    MethodHandle intSpread = max.asSpreader(int[].class, 1);
    System.out.println(intSpread.type() + " " + (int) intSpread.invokeExact(3, new int[] {4}));
    MethodHandle toStringArr = l.findStatic(Arrays.class, "toString",
        MethodType.methodType(String.class, Object[].class));
    MethodHandle collect = toStringArr.asCollector(Object[].class, 3);
    System.out.println(collect.type() + " "
        + (String) collect.invokeExact((Object) 1, (Object) "two", (Object) 3.0));
    MethodHandle join = l.findStatic(MethodHandlesTour.class, "join",
        MethodType.methodType(String.class, String.class, String[].class));
    System.out.println("varargs " + join.isVarargsCollector() + " "
        + join.asFixedArity().isVarargsCollector());
    System.out.println((String) join.invoke("+", "x", "y", "z") + " "
        + (String) join.invoke("+") + " " + (String) join.invoke("+", new String[] {"arr"}));
    MethodHandle asList = l.findStatic(Arrays.class, "asList",
        MethodType.methodType(List.class, Object[].class));
    System.out.println(asList.invoke(1, 2, 3));

    // What a direct handle was made of.
    MethodHandleInfo info = l.revealDirect(greet);
    System.out.println(info.getReferenceKind() + " " + info.getDeclaringClass().getName() + " "
        + info.getName() + " " + info.getMethodType() + " " + info.getModifiers());
    MethodHandleInfo areaInfo = l.revealDirect(area);
    System.out.println(MethodHandleInfo.referenceKindToString(areaInfo.getReferenceKind()) + " "
        + areaInfo.getName() + " " + areaInfo.getMethodType());
    MethodHandleInfo fieldInfo = l.revealDirect(getCount);
    System.out.println(MethodHandleInfo.referenceKindToString(fieldInfo.getReferenceKind())
        + " " + fieldInfo.getName() + " " + fieldInfo.getMethodType());
    t("reveal a combination", () -> l.revealDirect(five));

    // Switch points, collected arguments, spread invokers, bound receivers, reflected members.
    SwitchPoint point = new SwitchPoint();
    MethodHandle switched = point.guardWithTest(MethodHandles.constant(String.class, "valid"),
        MethodHandles.constant(String.class, "invalid"));
    System.out.println((String) switched.invokeExact() + " " + point.hasBeenInvalidated());
    SwitchPoint.invalidateAll(new SwitchPoint[] {point});
    System.out.println((String) switched.invokeExact() + " " + point.hasBeenInvalidated());
    MethodHandle late = point.guardWithTest(MethodHandles.constant(String.class, "a"),
        MethodHandles.constant(String.class, "b"));
    System.out.println((String) late.invokeExact());
    t("switch mismatch", () -> new SwitchPoint().guardWithTest(max,
        MethodHandles.identity(int.class)));
    MethodHandle collected = MethodHandles.collectArguments(max, 1,
        l.findVirtual(String.class, "length", MethodType.methodType(int.class)));
    System.out.println(collected.type() + " " + (int) collected.invokeExact(2, "seven"));
    MethodHandle collectedVoid = MethodHandles.collectArguments(max, 0, noisy);
    System.out.println(collectedVoid.type() + " " + (int) collectedVoid.invokeExact("v", 1, 4));
    MethodHandle spreadInv = MethodHandles.spreadInvoker(max.type(), 0);
    System.out.println(spreadInv.type() + " " + spreadInv.invokeWithArguments(max,
        new Object[] {31, 30}));
    MethodHandle boundGreet = l.bind(tour, "greet",
        MethodType.methodType(String.class, String.class, int.class));
    System.out.println((String) boundGreet.invokeExact("bind", 1));
    System.out.println(MethodHandles.reflectAs(java.lang.reflect.Method.class, max));
    System.out.println(info.reflectAs(java.lang.reflect.Method.class, l).getName());

    // explicitCastArguments: Java's casts, boolean as the low bit, null unboxed to zero.
    MethodHandle idInt = MethodHandles.identity(int.class);
    MethodHandle idObject = MethodHandles.identity(Object.class);
    t("cast double to byte", () -> {
      MethodHandle cast = MethodHandles.explicitCastArguments(MethodHandles.identity(long.class),
          MethodType.methodType(byte.class, double.class));
      byte r = (byte) cast.invokeExact(300.7);
      return r;
    });
    t("cast int to boolean", () -> {
      MethodHandle cast = MethodHandles.explicitCastArguments(idInt,
          MethodType.methodType(boolean.class, int.class));
      return (boolean) cast.invokeExact(6) + " " + (boolean) cast.invokeExact(7);
    });
    t("cast boolean to char", () -> {
      MethodHandle cast = MethodHandles.explicitCastArguments(MethodHandles.identity(
          boolean.class), MethodType.methodType(int.class, char.class));
      int r = (int) cast.invokeExact('c');
      return r;
    });
    t("cast null to int", () -> {
      MethodHandle cast = MethodHandles.explicitCastArguments(idInt,
          MethodType.methodType(int.class, Integer.class));
      int r = (int) cast.invokeExact((Integer) null);
      return r;
    });
    t("cast Long object to short", () -> {
      MethodHandle cast = MethodHandles.explicitCastArguments(idObject,
          MethodType.methodType(short.class, Object.class));
      short r = (short) cast.invokeExact((Object) Long.valueOf(70000));
      return r;
    });
    t("cast int to Long", () -> {
      MethodHandle cast = MethodHandles.explicitCastArguments(idInt,
          MethodType.methodType(Long.class, int.class));
      Long r = (Long) cast.invokeExact(3);
      return r;
    });
    t("cast int to Number", () -> {
      MethodHandle cast = MethodHandles.explicitCastArguments(idInt,
          MethodType.methodType(Number.class, int.class));
      Number r = (Number) cast.invokeExact(3);
      return r;
    });
    t("cast long to Object", () -> {
      MethodHandle cast = MethodHandles.explicitCastArguments(idInt,
          MethodType.methodType(Object.class, long.class));
      Object r = cast.invokeExact(1L << 33 | 5);
      return r;
    });
    t("cast Object to String", () -> {
      MethodHandle cast = MethodHandles.explicitCastArguments(idObject,
          MethodType.methodType(String.class, Object.class));
      String r = (String) cast.invokeExact((Object) 1);
      return r;
    });
    t("cast count", () -> MethodHandles.explicitCastArguments(idObject,
        MethodType.methodType(Object.class)));

    // Calls without virtual dispatch.
    MethodHandle superWho = Derived.superWho();
    Derived derived = new Derived();
    System.out.println(superWho.type() + " " + (String) superWho.invokeExact(derived) + " "
        + derived.who() + " " + (String) Derived.superWhoReflected().invokeExact(derived));
    t("special from another class", () -> l.findSpecial(Base.class, "who",
        MethodType.methodType(String.class), Derived.class));
    t("special of a static", () -> l.findSpecial(MethodHandlesTour.class, "flip",
        MethodType.methodType(boolean.class, boolean.class), MethodHandlesTour.class));

    // Interface instances that call handles.
    java.util.function.IntBinaryOperator op = MethodHandleProxies.asInterfaceInstance(
        java.util.function.IntBinaryOperator.class, max);
    System.out.println("proxy " + op.applyAsInt(4, 11) + " "
        + MethodHandleProxies.isWrapperInstance(op) + " "
        + MethodHandleProxies.isWrapperInstance("no") + " "
        + (MethodHandleProxies.wrapperInstanceTarget(op) == max) + " "
        + MethodHandleProxies.wrapperInstanceType(op).getName());
    Runnable proxied = MethodHandleProxies.asInterfaceInstance(Runnable.class,
        MethodHandles.insertArguments(noisy, 0, "proxied"));
    proxied.run();
    java.util.function.Function<Object, Object> widened = MethodHandleProxies.asInterfaceInstance(
        java.util.function.Function.class, MethodHandles.identity(Object.class));
    System.out.println("proxy function " + widened.apply("same"));
    t("proxy of a class", () -> MethodHandleProxies.asInterfaceInstance(Object.class, max));
    t("proxy of two methods", () -> MethodHandleProxies.asInterfaceInstance(
        java.util.Iterator.class, max));
    t("proxy wrong type", () -> MethodHandleProxies.asInterfaceInstance(Runnable.class,
        MethodHandles.identity(int.class)));
    t("not a proxy", () -> MethodHandleProxies.wrapperInstanceTarget("x"));

    // The signature-polymorphic methods called reflectively.
    t("reflective invokeExact", () -> {
      try {
        return MethodHandle.class.getMethod("invokeExact", Object[].class).invoke(max,
            (Object) new Object[] {1, 2});
      } catch (java.lang.reflect.InvocationTargetException e) {
        throw e.getCause();
      }
    });

    // Handles in a loop: the same results, the site linked once.
    long sum = 0;
    for (int i = 0; i < 100000; i++) {
      sum += (int) max.invokeExact(i, 50000);
    }
    System.out.println("sum " + sum);
  }
}
