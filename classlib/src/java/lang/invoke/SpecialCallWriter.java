package java.lang.invoke;

import java.io.ByteArrayOutputStream;
import java.lang.reflect.Method;
import sun.reflect.ClassFileWriter;

/**
 * Writes and defines, for the special caller as host, a class whose static {@code call} invokes
 * a method without virtual dispatch, its arguments and result boxed:
 *
 * <pre>
 * static Object call(Object[] a) {
 *   return box(((Caller) a[0]).Owner.super.m((P1) a[1], ...));   // invokespecial Owner.m
 * }
 * </pre>
 */
final class SpecialCallWriter {
  private static int counter;

  private SpecialCallWriter() {}

  private static String internal(Class<?> t) {
    return t.isArray() ? ClassFileWriter.descriptor(t) : t.getName().replace('.', '/');
  }

  static Method spin(Method m, Class<?> caller) throws ReflectiveOperationException {
    ClassFileWriter w = new ClassFileWriter();
    ByteArrayOutputStream code = new ByteArrayOutputStream();
    Class<?> owner = m.getDeclaringClass();
    Class<?>[] params = m.getParameterTypes();
    code.write(0x2a);
    code.write(0x03); // iconst_0
    code.write(0x32); // aaload
    op2(code, 0xc0, w.classEntry(internal(caller)));
    for (int i = 0; i < params.length; i++) {
      Class<?> p = params[i];
      code.write(0x2a);
      op2(code, 0x11, i + 1); // sipush
      code.write(0x32);
      if (p.isPrimitive()) {
        Class<?> box = Conversions.wrapper(p);
        op2(code, 0xc0, w.classEntry(internal(box)));
        op2(code, 0xb6, w.methodRef(internal(box), p.getName() + "Value",
            "()" + ClassFileWriter.primitiveCode(p), false));
      } else if (p != Object.class) {
        op2(code, 0xc0, w.classEntry(internal(p)));
      }
    }
    StringBuilder d = new StringBuilder("(");
    for (Class<?> p : params) {
      d.append(ClassFileWriter.descriptor(p));
    }
    Class<?> r = m.getReturnType();
    d.append(')').append(ClassFileWriter.descriptor(r));
    op2(code, 0xb7, w.methodRef(internal(owner), m.getName(), d.toString(),
        owner.isInterface()));
    if (r == void.class) {
      code.write(0x01); // aconst_null
    } else if (r.isPrimitive()) {
      Class<?> box = Conversions.wrapper(r);
      op2(code, 0xb8, w.methodRef(internal(box), "valueOf",
          "(" + ClassFileWriter.primitiveCode(r) + ")" + ClassFileWriter.descriptor(box), false));
    }
    code.write(0xb0);
    w.method(0x0009, "call", "([Ljava/lang/Object;)Ljava/lang/Object;", 4 + 2 * params.length,
        1, code.toByteArray());
    int n;
    synchronized (SpecialCallWriter.class) {
      n = ++counter;
    }
    byte[] bytes = w.toBytes(0x1030, internal(caller) + "$$SpecialCall$" + n,
        "java/lang/Object", new String[0]);
    Class<?> cls = sun.misc.Unsafe.getUnsafe().defineAnonymousClass(caller, bytes, null);
    return cls.getDeclaredMethod("call", Object[].class);
  }

  private static void op2(ByteArrayOutputStream code, int op, int index) {
    code.write(op);
    code.write(index >> 8);
    code.write(index);
  }
}
