package java.lang.invoke;

import java.io.ByteArrayOutputStream;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import sun.reflect.ClassFileWriter;

/**
 * Instances of single-method interfaces that call a method handle. Each call spins a final
 * class implementing the interface, defined for the interface as host:
 *
 * <pre>
 * final class I$$MethodHandleProxy$N implements I {
 *   final MethodHandle target; final MethodHandle[] adapted;  // target.asType(each method's type)
 *   public R m(P1 p1, ...) { return (R) adapted[k].invokeWithArguments(box(p1), ...); }
 * }
 * </pre>
 */
public class MethodHandleProxies {
  private MethodHandleProxies() {}

  private static int counter;
  // The proxy classes made, each with its interface, and the proxies, each with its target (a
  // proxy's equals and hashCode are Object's: identity).
  private static final java.util.WeakHashMap<Class<?>, Class<?>> proxyClasses =
      new java.util.WeakHashMap<>();
  private static final java.util.WeakHashMap<Object, MethodHandle> targets =
      new java.util.WeakHashMap<>();

  /** An instance of the interface whose single abstract method calls the target, adapted. */
  public static <T> T asInterfaceInstance(Class<T> intfc, MethodHandle target) {
    if (!intfc.isInterface() || !Modifier.isPublic(intfc.getModifiers())) {
      throw new IllegalArgumentException("not a public interface: " + intfc.getName());
    }
    ArrayList<Method> methods = new ArrayList<>();
    ArrayList<String> seen = new ArrayList<>();
    String name = null;
    for (Method m : abstractMethods(intfc, new ArrayList<Method>())) {
      String key = MethodType.methodType(m.getReturnType(), m.getParameterTypes())
          .toMethodDescriptorString();
      if (seen.contains(m.getName() + key)) {
        continue;
      }
      seen.add(m.getName() + key);
      if (name != null && !name.equals(m.getName())) {
        throw new IllegalArgumentException("not a single-method interface: " + intfc.getName());
      }
      name = m.getName();
      methods.add(m);
    }
    if (name == null) {
      throw new IllegalArgumentException("not a single-method interface: " + intfc.getName());
    }
    MethodHandle[] adapted = new MethodHandle[methods.size()];
    for (int i = 0; i < adapted.length; i++) {
      Method m = methods.get(i);
      adapted[i] =
          target.asType(MethodType.methodType(m.getReturnType(), m.getParameterTypes()));
    }
    int n;
    synchronized (MethodHandleProxies.class) {
      n = ++counter;
    }
    String self = intfc.getName().replace('.', '/') + "$$MethodHandleProxy$" + n;
    byte[] bytes = write(self, intfc, methods);
    Class<?> cls = sun.misc.Unsafe.getUnsafe().defineAnonymousClass(intfc, bytes, null);
    synchronized (proxyClasses) {
      proxyClasses.put(cls, intfc);
    }
    try {
      java.lang.reflect.Constructor<?> c =
          cls.getDeclaredConstructor(MethodHandle.class, MethodHandle[].class);
      c.setAccessible(true);
      Object proxy = c.newInstance(target, adapted);
      synchronized (proxyClasses) {
        targets.put(proxy, target);
      }
      return intfc.cast(proxy);
    } catch (ReflectiveOperationException e) {
      throw new InternalError(e);
    }
  }

  private static Class<?> interfaceOf(Object x) {
    if (x == null) {
      return null;
    }
    synchronized (proxyClasses) {
      return proxyClasses.get(x.getClass());
    }
  }

  /** Whether the object is a proxy {@link #asInterfaceInstance} made. */
  public static boolean isWrapperInstance(Object x) {
    return interfaceOf(x) != null;
  }

  /** The handle a proxy calls. */
  public static MethodHandle wrapperInstanceTarget(Object x) {
    if (interfaceOf(x) == null) {
      throw new IllegalArgumentException("not a wrapper instance");
    }
    synchronized (proxyClasses) {
      return targets.get(x);
    }
  }

  /** The interface a proxy implements. */
  public static Class<?> wrapperInstanceType(Object x) {
    Class<?> intfc = interfaceOf(x);
    if (intfc == null) {
      throw new IllegalArgumentException("not a wrapper instance");
    }
    return intfc;
  }

  // The abstract methods of the interface and its superinterfaces that are not Object's, the
  // interface's own first, less those a default method of a subinterface implements.
  private static ArrayList<Method> abstractMethods(Class<?> intfc, ArrayList<Method> into) {
    for (Method m : intfc.getDeclaredMethods()) {
      if (Modifier.isAbstract(m.getModifiers()) && !isObjectMethod(m)) {
        into.add(m);
      }
    }
    for (Class<?> s : intfc.getInterfaces()) {
      for (Method m : abstractMethods(s, new ArrayList<Method>())) {
        if (!implementedBelow(intfc, m)) {
          into.add(m);
        }
      }
    }
    return into;
  }

  private static boolean implementedBelow(Class<?> intfc, Method m) {
    for (Method d : intfc.getDeclaredMethods()) {
      if (!Modifier.isAbstract(d.getModifiers()) && !Modifier.isStatic(d.getModifiers())
          && d.getName().equals(m.getName())
          && java.util.Arrays.equals(d.getParameterTypes(), m.getParameterTypes())) {
        return true;
      }
    }
    return false;
  }

  private static boolean isObjectMethod(Method m) {
    try {
      Object.class.getMethod(m.getName(), m.getParameterTypes());
      return true;
    } catch (NoSuchMethodException e) {
      return false;
    }
  }

  private static String internal(Class<?> t) {
    return t.isArray() ? ClassFileWriter.descriptor(t) : t.getName().replace('.', '/');
  }

  private static void op2(ByteArrayOutputStream code, int op, int index) {
    code.write(op);
    code.write(index >> 8);
    code.write(index);
  }

  private static byte[] write(String self, Class<?> intfc, ArrayList<Method> methods) {
    ClassFileWriter w = new ClassFileWriter();
    ByteArrayOutputStream code = new ByteArrayOutputStream();
    String handle = "Ljava/lang/invoke/MethodHandle;";
    String handles = "[Ljava/lang/invoke/MethodHandle;";
    w.field(0x12, "target", handle);
    w.field(0x12, "adapted", handles);
    // <init>(MethodHandle target, MethodHandle[] adapted)
    code.write(0x2a);
    op2(code, 0xb7, w.methodRef("java/lang/Object", "<init>", "()V", false));
    code.write(0x2a);
    code.write(0x2b);
    op2(code, 0xb5, w.fieldRef(self, "target", handle));
    code.write(0x2a);
    code.write(0x2c);
    op2(code, 0xb5, w.fieldRef(self, "adapted", handles));
    code.write(0xb1);
    w.method(0x0002, "<init>", "(" + handle + handles + ")V", 2, 3, code.toByteArray());
    code.reset();
    for (int k = 0; k < methods.size(); k++) {
      Method m = methods.get(k);
      Class<?>[] params = m.getParameterTypes();
      code.write(0x2a);
      op2(code, 0xb4, w.fieldRef(self, "adapted", handles));
      op2(code, 0x11, k);
      code.write(0x32); // aaload
      op2(code, 0x11, params.length);
      op2(code, 0xbd, w.classEntry("java/lang/Object"));
      int slot = 1;
      StringBuilder d = new StringBuilder("(");
      for (int i = 0; i < params.length; i++) {
        Class<?> p = params[i];
        d.append(ClassFileWriter.descriptor(p));
        code.write(0x59);
        op2(code, 0x11, i);
        if (p.isPrimitive()) {
          char c = ClassFileWriter.primitiveCode(p);
          code.write(c == 'J' ? 0x16 : c == 'F' ? 0x17 : c == 'D' ? 0x18 : 0x15);
          code.write(slot);
          Class<?> box = Conversions.wrapper(p);
          op2(code, 0xb8, w.methodRef(internal(box), "valueOf",
              "(" + c + ")" + ClassFileWriter.descriptor(box), false));
        } else {
          code.write(0x19);
          code.write(slot);
        }
        code.write(0x53);
        slot += p == long.class || p == double.class ? 2 : 1;
      }
      Class<?> r = m.getReturnType();
      d.append(')').append(ClassFileWriter.descriptor(r));
      op2(code, 0xb6, w.methodRef("java/lang/invoke/MethodHandle", "invokeWithArguments",
          "([Ljava/lang/Object;)Ljava/lang/Object;", false));
      if (r == void.class) {
        code.write(0x57);
        code.write(0xb1);
      } else if (r.isPrimitive()) {
        Class<?> box = Conversions.wrapper(r);
        char c = ClassFileWriter.primitiveCode(r);
        op2(code, 0xc0, w.classEntry(internal(box)));
        op2(code, 0xb6, w.methodRef(internal(box), r.getName() + "Value", "()" + c, false));
        code.write(c == 'J' ? 0xad : c == 'F' ? 0xae : c == 'D' ? 0xaf : 0xac);
      } else {
        if (r != Object.class) {
          op2(code, 0xc0, w.classEntry(internal(r)));
        }
        code.write(0xb0);
      }
      w.method(0x0001, m.getName(), d.toString(), 8, slot, code.toByteArray());
      code.reset();
    }
    return w.toBytes(0x1030, self, "java/lang/Object",
        new String[] {internal(intfc)});
  }
}
