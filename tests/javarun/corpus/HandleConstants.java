import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodType;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;

/**
 * ldc of MethodType and MethodHandle constants, which javac never writes: the program writes a
 * class whose static methods each load one constant, defines it, and calls them twice (the second
 * load answers the same object).
 */
public class HandleConstants {
  public static int counter = 3;
  public static final String FIXED = "fixed";
  public long stamp = 11;

  public static int twice(int x) {
    return 2 * x;
  }

  public String hello(String who) {
    return "hello " + who + " " + stamp;
  }

  public HandleConstants() {}

  public HandleConstants(long stamp) {
    this.stamp = stamp;
  }

  /** A class file of static methods, each "ldc #k; areturn", in version 52. */
  static final class Writer {
    private final ByteArrayOutputStream poolBytes = new ByteArrayOutputStream();
    private final DataOutputStream pool = new DataOutputStream(poolBytes);
    private final HashMap<String, Integer> known = new HashMap<>();
    private int count = 1;
    private final List<String> names = new ArrayList<>();
    private final List<Integer> constants = new ArrayList<>();

    private int entry(String key, int tag, int a, int b, String text) throws IOException {
      Integer k = known.get(key);
      if (k != null) {
        return k;
      }
      pool.writeByte(tag);
      if (tag == 1) {
        pool.writeUTF(text);
      } else if (tag == 7 || tag == 16) {
        pool.writeShort(a);
      } else if (tag == 15) {
        pool.writeByte(a);
        pool.writeShort(b);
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

    int methodType(String d) throws IOException {
      return entry("T" + d, 16, utf8(d), 0, null);
    }

    int member(int tag, String owner, String name, String d) throws IOException {
      int nt = entry("N" + name + d, 12, utf8(name), utf8(d), null);
      return entry("M" + tag + owner + name + d, tag, cls(owner), nt, null);
    }

    int handle(int kind, int tag, String owner, String name, String d) throws IOException {
      int ref = member(tag, owner, name, d);
      return entry("H" + kind + ref, 15, kind, ref, null);
    }

    void method(String name, int constant) {
      names.add(name);
      constants.add(constant);
    }

    byte[] bytes(String self) throws IOException {
      int thisClass = cls(self);
      int superClass = cls("java/lang/Object");
      int code = utf8("Code");
      int desc = utf8("()Ljava/lang/Object;");
      int[] nameIndex = new int[names.size()];
      for (int i = 0; i < names.size(); i++) {
        nameIndex[i] = utf8(names.get(i));
      }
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
      d.writeShort(names.size());
      for (int i = 0; i < names.size(); i++) {
        d.writeShort(0x9);
        d.writeShort(nameIndex[i]);
        d.writeShort(desc);
        d.writeShort(1);
        d.writeShort(code);
        d.writeInt(12 + 4);
        d.writeShort(1);
        d.writeShort(0);
        d.writeInt(4);
        d.writeByte(0x13); // ldc_w
        d.writeShort(constants.get(i));
        d.writeByte(0xb0); // areturn
        d.writeShort(0);
        d.writeShort(0);
      }
      d.writeShort(0);
      return out.toByteArray();
    }
  }

  static final class Loader extends ClassLoader {
    Loader() {
      super(HandleConstants.class.getClassLoader());
    }

    Class<?> define(String name, byte[] b) {
      return defineClass(name, b, 0, b.length);
    }
  }

  static Object load(Class<?> c, String name) throws Throwable {
    try {
      return c.getMethod(name).invoke(null);
    } catch (InvocationTargetException e) {
      throw e.getCause();
    }
  }

  public static void main(String[] args) throws Throwable {
    Writer w = new Writer();
    String self = "HandleConstants";
    w.method("type0", w.methodType("()V"));
    w.method("type1", w.methodType("(ILjava/lang/String;[J)Ljava/util/List;"));
    w.method("typeSelf", w.methodType("(LHandleConstants;)LHandleConstants;"));
    w.method("typeMissing", w.methodType("(Lno/such/Type;)V"));
    w.method("getStatic", w.handle(2, 9, self, "counter", "I"));
    w.method("putStatic", w.handle(4, 9, self, "counter", "I"));
    w.method("getField", w.handle(1, 9, self, "stamp", "J"));
    w.method("putField", w.handle(3, 9, self, "stamp", "J"));
    w.method("getFixed", w.handle(2, 9, self, "FIXED", "Ljava/lang/String;"));
    w.method("invokeStatic", w.handle(6, 10, self, "twice", "(I)I"));
    w.method("invokeVirtual", w.handle(5, 10, self, "hello",
        "(Ljava/lang/String;)Ljava/lang/String;"));
    w.method("invokeInterface", w.handle(9, 11, "java/lang/CharSequence", "length", "()I"));
    w.method("newInvokeSpecial", w.handle(8, 10, self, "<init>", "(J)V"));
    w.method("mathMax", w.handle(6, 10, "java/lang/Math", "max", "(II)I"));
    w.method("noSuchMethod", w.handle(6, 10, self, "absent", "()V"));
    w.method("noSuchField", w.handle(2, 9, self, "absent", "I"));
    Class<?> c = new Loader().define("ConstantHost", w.bytes("ConstantHost"));
    String[] names = {"type0", "type1", "typeSelf", "typeMissing", "getStatic", "putStatic",
        "getField", "putField", "getFixed", "invokeStatic", "invokeVirtual", "invokeInterface",
        "newInvokeSpecial", "mathMax", "noSuchMethod", "noSuchField"};
    for (String name : names) {
      try {
        Object first = load(c, name);
        Object second = load(c, name);
        System.out.println(name + ": " + first + " same " + (first == second));
      } catch (Throwable e) {
        System.out.println(name + ": " + e.getClass().getName());
      }
    }
    MethodType t1 = (MethodType) load(c, "type1");
    System.out.println("interned " + (t1 == MethodType.methodType(List.class, int.class,
        String.class, long[].class)) + " " + t1.toMethodDescriptorString());
    MethodHandle getStatic = (MethodHandle) load(c, "getStatic");
    MethodHandle putStatic = (MethodHandle) load(c, "putStatic");
    putStatic.invokeExact(41);
    System.out.println("counter " + (int) getStatic.invokeExact() + " " + counter);
    HandleConstants h = new HandleConstants(5);
    MethodHandle getField = (MethodHandle) load(c, "getField");
    MethodHandle putField = (MethodHandle) load(c, "putField");
    putField.invokeExact(h, 99L);
    System.out.println("stamp " + (long) getField.invokeExact(h));
    System.out.println((String) ((MethodHandle) load(c, "getFixed")).invokeExact());
    System.out.println((int) ((MethodHandle) load(c, "invokeStatic")).invokeExact(21));
    System.out.println((String) ((MethodHandle) load(c, "invokeVirtual")).invokeExact(h, "you"));
    System.out.println((int) ((MethodHandle) load(c, "invokeInterface"))
        .invokeExact((CharSequence) "four"));
    HandleConstants made =
        (HandleConstants) ((MethodHandle) load(c, "newInvokeSpecial")).invokeExact(7L);
    System.out.println("made " + made.stamp);
    System.out.println((int) ((MethodHandle) load(c, "mathMax")).invokeExact(3, 8));
  }

  @Override
  public String toString() {
    return "HandleConstants(" + stamp + ")";
  }
}
