package java.lang.invoke;

import java.io.ByteArrayOutputStream;
import java.util.HashMap;
import sun.reflect.ClassFileWriter;

/**
 * The invokers of {@code MethodHandle.invokeExact} and {@code invoke} sites, and of invokedynamic
 * sites whose target is not a static method. A site links to the static method {@code invoke}
 * of a class spun once per shape (the site's type with references erased to Object, and the
 * kind of invoker):
 *
 * <pre>
 * static R invoke(Object handle, P1 a1, ..., Object siteType) {
 *   return (R) Invokers.call(handle, new Object[] {box(a1), ...}, siteType, exact);
 * }
 * </pre>
 *
 * The site's own type is the appendix the kernel keeps in the site's record. An invokedynamic
 * invoker takes no handle: its appendix is the site's target, or the call site (not constant)
 * whose current target it calls.
 */
final class Invokers {
  private Invokers() {}

  private static final HashMap<String, MemberName> invokers = new HashMap<>();
  private static int counter;

  /** Calls the handle with the boxed arguments of the site's type; the result boxed. */
  static Object call(MethodHandle handle, Object[] args, MethodType siteType, boolean exact)
      throws Throwable {
    MethodType own = handle.type();
    if (exact) {
      if (!own.equals(siteType)) {
        throw new WrongMethodTypeException("expected " + own + " but found " + siteType);
      }
      return handle.invokeBoxed(args);
    }
    return handle.asType(siteType).invokeBoxed(args);
  }

  /** The entry of the spun invokers: the handle, the boxed arguments and the site's type. */
  static Object invokeExact(Object handle, Object[] args, Object siteType) throws Throwable {
    return call((MethodHandle) handle, args, (MethodType) siteType, true);
  }

  /** As {@link #invokeExact}, the handle adapted to the site's type. */
  static Object invokeGeneric(Object handle, Object[] args, Object siteType) throws Throwable {
    return call((MethodHandle) handle, args, (MethodType) siteType, false);
  }

  /**
   * The entry of the spun invokedynamic invokers: the site's target, or its call site whose
   * current target it calls, with the boxed arguments.
   */
  static Object invokeSite(Object appendix, Object[] args) throws Throwable {
    MethodHandle target = appendix instanceof CallSite ? ((CallSite) appendix).getTarget()
        : (MethodHandle) appendix;
    return target.invokeBoxed(args);
  }

  /** The static invoker member of a site of this type and exactness, spun on first use. */
  static MemberName invokerMember(MethodType siteType, boolean exact) {
    return member(siteType, exact ? 'E' : 'G');
  }

  /**
   * The static invoker member of invokedynamic sites of this type whose appendix is the target
   * or the call site, spun on first use.
   */
  static MemberName siteInvokerMember(MethodType siteType) {
    return member(siteType, 'S');
  }

  // An invoker of the erased type's shape: 'E' exact and 'G' generic handle invokers, which
  // take the handle first, and 'S' invokedynamic invokers, which take none.
  private static MemberName member(MethodType siteType, char shape) {
    MethodType erased = siteType.erase();
    String key = shape + erased.toMethodDescriptorString();
    synchronized (invokers) {
      MemberName known = invokers.get(key);
      if (known != null) {
        return known;
      }
      MethodType invokerType = erased.appendParameterTypes(Object.class);
      if (shape != 'S') {
        invokerType = invokerType.insertParameterTypes(0, Object.class);
      }
      String name = "java/lang/invoke/Invokers$Invoker$" + (++counter);
      byte[] bytes = write(name, erased, invokerType, shape);
      Class<?> cls =
          sun.misc.Unsafe.getUnsafe().defineAnonymousClass(MethodHandle.class, bytes, null);
      MemberName member = new MemberName(cls, "invoke", invokerType, 6);
      MethodHandleNatives.resolveMember(member, MethodHandle.class);
      invokers.put(key, member);
      return member;
    }
  }

  private static int slots(Class<?> t) {
    return t == long.class || t == double.class ? 2 : 1;
  }

  private static String internal(Class<?> t) {
    return t.getName().replace('.', '/');
  }

  private static byte[] write(String name, MethodType erased, MethodType invokerType,
      char shape) {
    ClassFileWriter w = new ClassFileWriter();
    ByteArrayOutputStream code = new ByteArrayOutputStream();
    int n = erased.parameterCount();
    int first = shape == 'S' ? 0 : 1;
    int appendixSlot = first;
    for (int i = 0; i < n; i++) {
      appendixSlot += slots(erased.parameterType(i));
    }
    if (shape == 'S') {
      code.write(0x19);
      code.write(appendixSlot); // the target or call site
    } else {
      code.write(0x2a); // aload_0: the handle
    }
    sipush(code, n);
    op2(code, 0xbd, w.classEntry("java/lang/Object"));
    int slot = first;
    for (int i = 0; i < n; i++) {
      Class<?> t = erased.parameterType(i);
      code.write(0x59); // dup
      sipush(code, i);
      if (t.isPrimitive()) {
        char c = ClassFileWriter.primitiveCode(t);
        code.write(c == 'J' ? 0x16 : c == 'F' ? 0x17 : c == 'D' ? 0x18 : 0x15);
        code.write(slot);
        Class<?> box = Conversions.wrapper(t);
        op2(code, 0xb8, w.methodRef(internal(box), "valueOf",
            "(" + c + ")" + ClassFileWriter.descriptor(box), false));
      } else {
        code.write(0x19);
        code.write(slot);
      }
      code.write(0x53); // aastore
      slot += slots(t);
    }
    if (shape == 'S') {
      op2(code, 0xb8, w.methodRef("java/lang/invoke/Invokers", "invokeSite",
          "(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;", false));
    } else {
      code.write(0x19);
      code.write(appendixSlot);
      op2(code, 0xb8, w.methodRef("java/lang/invoke/Invokers",
          shape == 'E' ? "invokeExact" : "invokeGeneric",
          "(Ljava/lang/Object;[Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;", false));
    }
    Class<?> r = erased.returnType();
    if (r == void.class) {
      code.write(0x57); // pop
      code.write(0xb1);
    } else if (r.isPrimitive()) {
      Class<?> box = Conversions.wrapper(r);
      char c = ClassFileWriter.primitiveCode(r);
      op2(code, 0xc0, w.classEntry(internal(box)));
      op2(code, 0xb6, w.methodRef(internal(box), r.getName() + "Value", "()" + c, false));
      code.write(c == 'J' ? 0xad : c == 'F' ? 0xae : c == 'D' ? 0xaf : 0xac);
    } else {
      code.write(0xb0);
    }
    w.method(0x0009, "invoke", invokerType.toMethodDescriptorString(), 8, appendixSlot + 1,
        code.toByteArray());
    return w.toBytes(0x1030, name, "java/lang/Object", new String[0]);
  }

  private static void sipush(ByteArrayOutputStream code, int v) {
    code.write(0x11);
    code.write(v >> 8);
    code.write(v);
  }

  private static void op2(ByteArrayOutputStream code, int op, int index) {
    code.write(op);
    code.write(index >> 8);
    code.write(index);
  }
}
