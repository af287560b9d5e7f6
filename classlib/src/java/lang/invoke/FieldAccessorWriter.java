package java.lang.invoke;

import java.io.ByteArrayOutputStream;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import sun.reflect.ClassFileWriter;

/**
 * Writes and defines, for the field's declaring class as host, a class whose static
 * {@code access} reads or writes the field with boxed values:
 *
 * <pre>
 * static Object access(Object o)           { return box(((D) o).f); }      // getField
 * static Object access()                   { return box(D.f); }            // getStatic
 * static Object access(Object o, Object v) { ((D) o).f = (T) v; return null; } // putField
 * static Object access(Object v)           { D.f = (T) v; return null; }   // putStatic
 * </pre>
 */
final class FieldAccessorWriter {
  private static int counter;

  private FieldAccessorWriter() {}

  static Method spin(Field f, int kind) throws ReflectiveOperationException {
    Class<?> d = f.getDeclaringClass();
    Class<?> t = f.getType();
    String owner = d.getName().replace('.', '/');
    String fieldDescriptor = ClassFileWriter.descriptor(t);
    ClassFileWriter w = new ClassFileWriter();
    ByteArrayOutputStream code = new ByteArrayOutputStream();
    boolean isStatic = kind == 2 || kind == 4;
    boolean put = kind == 3 || kind == 4;
    int params = (isStatic ? 0 : 1) + (put ? 1 : 0);
    if (!isStatic) {
      code.write(0x2a);
      op2(code, 0xc0, w.classEntry(owner));
    }
    if (put) {
      code.write(0x19);
      code.write(isStatic ? 0 : 1);
      if (t.isPrimitive()) {
        Class<?> box = Conversions.wrapper(t);
        String boxName = box.getName().replace('.', '/');
        op2(code, 0xc0, w.classEntry(boxName));
        op2(code, 0xb6, w.methodRef(boxName, t.getName() + "Value",
            "()" + ClassFileWriter.primitiveCode(t), false));
      } else if (t != Object.class) {
        op2(code, 0xc0, w.classEntry(t.isArray() ? fieldDescriptor : t.getName().replace('.',
            '/')));
      }
      op2(code, isStatic ? 0xb3 : 0xb5, w.fieldRef(owner, f.getName(), fieldDescriptor));
      code.write(0x01); // aconst_null
    } else {
      op2(code, isStatic ? 0xb2 : 0xb4, w.fieldRef(owner, f.getName(), fieldDescriptor));
      if (t.isPrimitive()) {
        Class<?> box = Conversions.wrapper(t);
        String boxName = box.getName().replace('.', '/');
        op2(code, 0xb8, w.methodRef(boxName, "valueOf",
            "(" + ClassFileWriter.primitiveCode(t) + ")" + ClassFileWriter.descriptor(box),
            false));
      }
    }
    code.write(0xb0);
    StringBuilder descriptor = new StringBuilder("(");
    for (int i = 0; i < params; i++) {
      descriptor.append("Ljava/lang/Object;");
    }
    descriptor.append(")Ljava/lang/Object;");
    w.method(0x0009, "access", descriptor.toString(), 4, params, code.toByteArray());
    int n;
    synchronized (FieldAccessorWriter.class) {
      n = ++counter;
    }
    byte[] bytes = w.toBytes(0x1030, owner + "$$FieldAccessor$" + n, "java/lang/Object",
        new String[0]);
    Class<?> cls = sun.misc.Unsafe.getUnsafe().defineAnonymousClass(d, bytes, null);
    Class<?>[] types = new Class<?>[params];
    java.util.Arrays.fill(types, Object.class);
    return cls.getDeclaredMethod("access", types);
  }

  private static void op2(ByteArrayOutputStream code, int op, int index) {
    code.write(op);
    code.write(index >> 8);
    code.write(index);
  }
}
