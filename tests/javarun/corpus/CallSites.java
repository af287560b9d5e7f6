import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.lang.invoke.CallSite;
import java.lang.invoke.ConstantCallSite;
import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.lang.invoke.MutableCallSite;
import java.lang.invoke.VolatileCallSite;
import java.lang.invoke.WrongMethodTypeException;
import java.lang.reflect.InvocationTargetException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;

/**
 * invokedynamic sites of the program's own bootstraps, which javac never writes: the program
 * writes a class whose static methods each run one site, defines it and calls them. The sites'
 * targets are combinations of handles and the call sites constant, mutable and volatile ones,
 * whose targets the program then replaces.
 */
public class CallSites {
  static MutableCallSite mutable;
  static VolatileCallSite volatileSite;

  public static int add(int a, int b) {
    return a + b;
  }

  public static int mul(int a, int b) {
    return a * b;
  }

  public static String greet(String prefix, String who, long n) {
    return prefix + who + n;
  }

  public static CallSite constantAdapted(MethodHandles.Lookup l, String name, MethodType type)
      throws ReflectiveOperationException {
    MethodHandle g = l.findStatic(CallSites.class, "greet",
        MethodType.methodType(String.class, String.class, String.class, long.class));
    return new ConstantCallSite(MethodHandles.insertArguments(g, 0, name + ":"));
  }

  public static CallSite mutableSite(MethodHandles.Lookup l, String name, MethodType type)
      throws ReflectiveOperationException {
    mutable = new MutableCallSite(l.findStatic(CallSites.class, "add", type));
    return mutable;
  }

  public static CallSite volatileSite(MethodHandles.Lookup l, String name, MethodType type) {
    volatileSite = new VolatileCallSite(type);
    return volatileSite;
  }

  public static CallSite withStatics(MethodHandles.Lookup l, String name, MethodType type,
      int i, long j, float f, double d, String s, Class<?> c, MethodType t, MethodHandle h) {
    String text = i + " " + j + " " + f + " " + d + " " + s + " " + c.getName() + " " + t + " "
        + h.type();
    return new ConstantCallSite(MethodHandles.constant(String.class, text));
  }

  public static CallSite throwing(MethodHandles.Lookup l, String name, MethodType type) {
    throw new IllegalStateException("bootstrap refuses " + name);
  }

  public static CallSite mistyped(MethodHandles.Lookup l, String name, MethodType type) {
    return new ConstantCallSite(MethodHandles.constant(String.class, "x"));
  }

  /** A constant call site whose target its hook makes. */
  static final class Hooked extends ConstantCallSite {
    Hooked() throws Throwable {
      super(MethodType.methodType(String.class), MethodHandles.lookup().findStatic(
          CallSites.class, "hook", MethodType.methodType(MethodHandle.class, CallSite.class)));
    }
  }

  static MethodHandle hook(CallSite site) {
    return MethodHandles.constant(String.class, "hooked " + (site instanceof Hooked));
  }

  /** A class file of static methods running one invokedynamic each, in version 52. */
  static final class Writer {
    private final ByteArrayOutputStream poolBytes = new ByteArrayOutputStream();
    private final DataOutputStream pool = new DataOutputStream(poolBytes);
    private final HashMap<String, Integer> known = new HashMap<>();
    private int count = 1;
    private final ByteArrayOutputStream methods = new ByteArrayOutputStream();
    private final DataOutputStream methodOut = new DataOutputStream(methods);
    private int methodCount;
    private final List<int[]> bootstraps = new ArrayList<>();

    private int entry(String key, int tag, int a, int b, String text) throws IOException {
      Integer k = known.get(key);
      if (k != null) {
        return k;
      }
      pool.writeByte(tag);
      if (tag == 1) {
        pool.writeUTF(text);
      } else if (tag == 7 || tag == 8 || tag == 16) {
        pool.writeShort(a);
      } else if (tag == 15) {
        pool.writeByte(a);
        pool.writeShort(b);
      } else if (tag == 3 || tag == 4) {
        pool.writeInt(a);
      } else {
        pool.writeShort(a);
        pool.writeShort(b);
      }
      known.put(key, count);
      return count++;
    }

    int utf8(String s) throws IOException {
      return entry("U" + s, 1, 0, 0, s);
    }

    int cls(String s) throws IOException {
      return entry("C" + s, 7, utf8(s), 0, null);
    }

    int string(String s) throws IOException {
      return entry("S" + s, 8, utf8(s), 0, null);
    }

    int integer(int v) throws IOException {
      return entry("I" + v, 3, v, 0, null);
    }

    int floating(float v) throws IOException {
      return entry("F" + v, 4, Float.floatToIntBits(v), 0, null);
    }

    int wide(int tag, long bits) throws IOException {
      String key = "W" + tag + ":" + bits;
      Integer k = known.get(key);
      if (k != null) {
        return k;
      }
      pool.writeByte(tag);
      pool.writeLong(bits);
      known.put(key, count);
      int at = count;
      count += 2;
      return at;
    }

    int methodType(String d) throws IOException {
      return entry("T" + d, 16, utf8(d), 0, null);
    }

    int nameAndType(String name, String d) throws IOException {
      return entry("N" + name + d, 12, utf8(name), utf8(d), null);
    }

    int staticHandle(String owner, String name, String d) throws IOException {
      int ref = entry("M" + owner + name + d, 10, cls(owner), nameAndType(name, d), null);
      return entry("H6" + ref, 15, 6, ref, null);
    }

    int bootstrap(int handle, int... args) {
      int[] b = new int[args.length + 1];
      b[0] = handle;
      System.arraycopy(args, 0, b, 1, args.length);
      bootstraps.add(b);
      return bootstraps.size() - 1;
    }

    int indy(int bootstrap, String name, String d) throws IOException {
      return entry("D" + bootstrap + name + d, 18, bootstrap, nameAndType(name, d), null);
    }

    /** static R name(P...) { return indy(P...); } */
    void method(String name, String descriptor, int site, byte[] loads, int ret)
        throws IOException {
      methodOut.writeShort(0x9);
      methodOut.writeShort(utf8(name));
      methodOut.writeShort(utf8(descriptor));
      methodOut.writeShort(1);
      methodOut.writeShort(utf8("Code"));
      int length = loads.length + 5 + 1;
      methodOut.writeInt(12 + length);
      methodOut.writeShort(8);
      methodOut.writeShort(8);
      methodOut.writeInt(length);
      methodOut.write(loads);
      methodOut.writeByte(0xba);
      methodOut.writeShort(site);
      methodOut.writeShort(0);
      methodOut.writeByte(ret);
      methodOut.writeShort(0);
      methodOut.writeShort(0);
      methodCount++;
    }

    byte[] bytes(String self) throws IOException {
      int thisClass = cls(self);
      int superClass = cls("java/lang/Object");
      int attribute = utf8("BootstrapMethods");
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      DataOutputStream d = new DataOutputStream(out);
      d.writeInt(0xcafebabe);
      d.writeShort(0);
      d.writeShort(52);
      d.writeShort(count);
      d.write(poolBytes.toByteArray());
      d.writeShort(0x21);
      d.writeShort(thisClass);
      d.writeShort(superClass);
      d.writeShort(0);
      d.writeShort(0);
      d.writeShort(methodCount);
      d.write(methods.toByteArray());
      d.writeShort(1);
      d.writeShort(attribute);
      int size = 2;
      for (int[] b : bootstraps) {
        size += 4 + 2 * (b.length - 1);
      }
      d.writeInt(size);
      d.writeShort(bootstraps.size());
      for (int[] b : bootstraps) {
        d.writeShort(b[0]);
        d.writeShort(b.length - 1);
        for (int i = 1; i < b.length; i++) {
          d.writeShort(b[i]);
        }
      }
      return out.toByteArray();
    }
  }

  static final class Loader extends ClassLoader {
    Loader() {
      super(CallSites.class.getClassLoader());
    }

    Class<?> define(String name, byte[] b) {
      return defineClass(name, b, 0, b.length);
    }
  }

  static Class<?> host;

  static Object call(String name, Class<?>[] types, Object... args) {
    try {
      return host.getMethod(name, types).invoke(null, args);
    } catch (InvocationTargetException e) {
      Throwable t = e.getCause();
      String text = t.getClass().getName() + ": " + t.getMessage();
      for (Throwable c = t.getCause(); c != null; c = c.getCause()) {
        text += " / " + c.getClass().getName() + ": " + c.getMessage();
      }
      return text;
    } catch (ReflectiveOperationException e) {
      return e.toString();
    }
  }

  public static void main(String[] args) throws Throwable {
    Writer w = new Writer();
    String self = "CallSites";
    String bsm = "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;"
        + "Ljava/lang/invoke/MethodType;)";
    int adapted = w.bootstrap(w.staticHandle(self, "constantAdapted",
        bsm + "Ljava/lang/invoke/CallSite;"));
    int mutableBsm = w.bootstrap(w.staticHandle(self, "mutableSite",
        bsm + "Ljava/lang/invoke/CallSite;"));
    int volatileBsm = w.bootstrap(w.staticHandle(self, "volatileSite",
        bsm + "Ljava/lang/invoke/CallSite;"));
    int statics = w.bootstrap(w.staticHandle(self, "withStatics",
        "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;Ljava/lang/invoke/MethodType;"
            + "IJFDLjava/lang/String;Ljava/lang/Class;Ljava/lang/invoke/MethodType;"
            + "Ljava/lang/invoke/MethodHandle;)Ljava/lang/invoke/CallSite;"),
        w.integer(-7), w.wide(5, 1L << 40), w.floating(1.5f),
        w.wide(6, Double.doubleToLongBits(0.25)), w.string("text"), w.cls("java/util/List"),
        w.methodType("(IJ)V"), w.staticHandle(self, "add", "(II)I"));
    int throwing = w.bootstrap(w.staticHandle(self, "throwing",
        bsm + "Ljava/lang/invoke/CallSite;"));
    int mistyped = w.bootstrap(w.staticHandle(self, "mistyped",
        bsm + "Ljava/lang/invoke/CallSite;"));
    int missing = w.bootstrap(w.staticHandle(self, "absent",
        bsm + "Ljava/lang/invoke/CallSite;"));
    String greetType = "(Ljava/lang/String;J)Ljava/lang/String;";
    w.method("greet", greetType, w.indy(adapted, "hi", greetType),
        new byte[] {0x2a, 0x1f, 0x01}, 0xb0); // aload_0, lload_1
    w.method("combine", "(II)I", w.indy(mutableBsm, "combine", "(II)I"),
        new byte[] {0x1a, 0x1b}, 0xac);
    w.method("flip", "(Z)Z", w.indy(volatileBsm, "flip", "(Z)Z"), new byte[] {0x1a}, 0xac);
    w.method("statics", "()Ljava/lang/String;", w.indy(statics, "s", "()Ljava/lang/String;"),
        new byte[0], 0xb0);
    w.method("throwing", "()V", w.indy(throwing, "t", "()V"), new byte[0], 0xb1);
    w.method("mistyped", "()I", w.indy(mistyped, "m", "()I"), new byte[0], 0xac);
    w.method("missing", "()V", w.indy(missing, "x", "()V"), new byte[0], 0xb1);
    byte[] bytes = w.bytes("SiteHost");
    // The writer's greet loads one word too many: patch its code to aload_0, lload_1, nop.
    for (int i = 0; i + 2 < bytes.length; i++) {
      if (bytes[i] == 0x2a && bytes[i + 1] == 0x1f && bytes[i + 2] == 0x01) {
        bytes[i + 2] = 0x00;
      }
    }
    host = new Loader().define("SiteHost", bytes);
    Class<?>[] two = {int.class, int.class};
    System.out.println(call("greet", new Class<?>[] {String.class, long.class}, "ann", 3L));
    System.out.println(call("greet", new Class<?>[] {String.class, long.class}, "bob", 4L));
    System.out.println("combine " + call("combine", two, 6, 7));
    mutable.setTarget(MethodHandles.lookup().findStatic(CallSites.class, "mul",
        MethodType.methodType(int.class, int.class, int.class)));
    System.out.println("combine after setTarget " + call("combine", two, 6, 7));
    try {
      mutable.setTarget(MethodHandles.constant(int.class, 1));
    } catch (WrongMethodTypeException e) {
      System.out.println("setTarget of another type: " + e.getMessage());
    }
    MethodHandle dynamic = mutable.dynamicInvoker();
    System.out.println("dynamic " + (int) dynamic.invokeExact(3, 5));
    mutable.setTarget(MethodHandles.dropArguments(MethodHandles.constant(int.class, 99), 0,
        int.class, int.class));
    System.out.println("dynamic after setTarget " + (int) dynamic.invokeExact(3, 5) + " "
        + call("combine", two, 1, 1));
    MutableCallSite.syncAll(new MutableCallSite[] {mutable});
    System.out.println("flip " + call("flip", new Class<?>[] {boolean.class}, true));
    volatileSite.setTarget(MethodHandles.insertArguments(MethodHandles.lookup().findStatic(
        Boolean.class, "logicalXor", MethodType.methodType(boolean.class, boolean.class,
            boolean.class)), 0, true));
    System.out.println("flip " + call("flip", new Class<?>[] {boolean.class}, true) + " "
        + call("flip", new Class<?>[] {boolean.class}, false));
    System.out.println(call("statics", new Class<?>[0]));
    for (String failing : new String[] {"throwing", "mistyped"}) {
      System.out.println(failing + ": " + call(failing, new Class<?>[0]));
    }
    String absent = (String) call("missing", new Class<?>[0]);
    System.out.println("missing: " + absent.substring(0, absent.indexOf(':')));
    System.out.println((String) new Hooked().getTarget().invokeExact());
    ConstantCallSite constant = new ConstantCallSite(MethodHandles.constant(int.class, 5));
    System.out.println("constant " + (constant.dynamicInvoker() == constant.getTarget()));
    try {
      constant.setTarget(MethodHandles.constant(int.class, 6));
    } catch (UnsupportedOperationException e) {
      System.out.println("constant setTarget: UnsupportedOperationException");
    }
  }
}
