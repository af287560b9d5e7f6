package java.lang.reflect;

import java.io.ByteArrayOutputStream;
import java.util.List;
import sun.reflect.ClassFileWriter;

/**
 * Writes the class file of a proxy class: final, extending Proxy, a public constructor taking
 * the handler, two private static tables the definer fills (the Method of each proxied method
 * and the exception types it declares), and for each method a body that boxes the arguments,
 * calls sun.reflect.ProxyDispatch.invoke and casts or unboxes its answer.
 */
final class ProxyWriter {
  static final String METHODS = "methods";
  static final String EXCEPTIONS = "exceptionTypes";

  private static final String PROXY = "java/lang/reflect/Proxy";
  private static final String HANDLER = "Ljava/lang/reflect/InvocationHandler;";
  private static final String DISPATCH_DESCRIPTOR = "(" + HANDLER
      + "Ljava/lang/Object;Ljava/lang/reflect/Method;[Ljava/lang/Object;[Ljava/lang/Class;)"
      + "Ljava/lang/Object;";

  private ProxyWriter() {}

  static byte[] write(String internalName, Class<?>[] interfaces, List<Method> methods) {
    ClassFileWriter w = new ClassFileWriter();
    w.field(Modifier.PRIVATE | Modifier.STATIC, METHODS, "[Ljava/lang/reflect/Method;");
    w.field(Modifier.PRIVATE | Modifier.STATIC, EXCEPTIONS, "[[Ljava/lang/Class;");
    Code init = new Code();
    init.op(0x2a).op(0x2b);
    init.op(0xb7).u2(w.methodRef(PROXY, "<init>", "(" + HANDLER + ")V", false));
    init.op(0xb1);
    w.method(Modifier.PUBLIC, "<init>", "(" + HANDLER + ")V", 2, 2, init.bytes());
    for (int i = 0; i < methods.size(); i++) {
      writeMethod(w, internalName, methods.get(i), i);
    }
    String[] names = new String[interfaces.length];
    for (int i = 0; i < names.length; i++) {
      names[i] = interfaces[i].getName().replace('.', '/');
    }
    return w.toBytes(Modifier.PUBLIC | Modifier.FINAL | 0x20, internalName, PROXY, names);
  }

  private static void writeMethod(ClassFileWriter w, String self, Method m, int index) {
    Class<?>[] params = m.getParameterTypes();
    StringBuilder descriptor = new StringBuilder("(");
    int locals = 1;
    for (Class<?> p : params) {
      descriptor.append(ClassFileWriter.descriptor(p));
      locals += p == long.class || p == double.class ? 2 : 1;
    }
    Class<?> ret = m.getReturnType();
    descriptor.append(')').append(ClassFileWriter.descriptor(ret));
    if (locals > 255) {
      throw new IllegalArgumentException("proxy method with too many parameters: " + m);
    }
    Code c = new Code();
    c.op(0x2a);
    c.op(0xb4).u2(w.fieldRef(PROXY, "h", HANDLER));
    c.op(0x2a);
    c.op(0xb2).u2(w.fieldRef(self, METHODS, "[Ljava/lang/reflect/Method;"));
    c.op(0x11).u2(index).op(0x32);
    if (params.length == 0) {
      c.op(0x01);
    } else {
      c.op(0x11).u2(params.length);
      c.op(0xbd).u2(w.classEntry("java/lang/Object"));
      int slot = 1;
      for (int i = 0; i < params.length; i++) {
        Class<?> p = params[i];
        c.op(0x59).op(0x11).u2(i);
        if (!p.isPrimitive()) {
          c.op(0x19).op(slot++);
        } else {
          char code = ClassFileWriter.primitiveCode(p);
          int load = code == 'J' ? 0x16 : code == 'F' ? 0x17 : code == 'D' ? 0x18 : 0x15;
          c.op(load).op(slot);
          slot += code == 'J' || code == 'D' ? 2 : 1;
          String wrapper = wrapper(code);
          c.op(0xb8).u2(w.methodRef(wrapper, "valueOf",
              "(" + code + ")L" + wrapper + ";", false));
        }
        c.op(0x53);
      }
    }
    c.op(0xb2).u2(w.fieldRef(self, EXCEPTIONS, "[[Ljava/lang/Class;"));
    c.op(0x11).u2(index).op(0x32);
    c.op(0xb8).u2(w.methodRef("sun/reflect/ProxyDispatch", "invoke", DISPATCH_DESCRIPTOR,
        false));
    if (ret == void.class) {
      c.op(0x57).op(0xb1);
    } else if (!ret.isPrimitive()) {
      c.op(0xc0).u2(w.classEntry(ret.isArray() ? ClassFileWriter.descriptor(ret)
          : ret.getName().replace('.', '/')));
      c.op(0xb0);
    } else {
      char code = ClassFileWriter.primitiveCode(ret);
      String wrapper = wrapper(code);
      c.op(0xc0).u2(w.classEntry(wrapper));
      c.op(0xb6).u2(w.methodRef(wrapper, ret.getName() + "Value", "()" + code, false));
      c.op(code == 'J' ? 0xad : code == 'F' ? 0xae : code == 'D' ? 0xaf : 0xac);
    }
    int access = Modifier.PUBLIC | Modifier.FINAL | (m.isVarArgs() ? 0x80 : 0);
    w.method(access, m.getName(), descriptor.toString(), 10, locals, c.bytes());
  }

  private static String wrapper(char code) {
    switch (code) {
      case 'Z': return "java/lang/Boolean";
      case 'B': return "java/lang/Byte";
      case 'C': return "java/lang/Character";
      case 'S': return "java/lang/Short";
      case 'I': return "java/lang/Integer";
      case 'J': return "java/lang/Long";
      case 'F': return "java/lang/Float";
      default: return "java/lang/Double";
    }
  }

  /** A method body under construction. */
  private static final class Code {
    private final ByteArrayOutputStream out = new ByteArrayOutputStream();

    Code op(int b) {
      out.write(b);
      return this;
    }

    Code u2(int v) {
      out.write(v >>> 8);
      out.write(v);
      return this;
    }

    byte[] bytes() {
      return out.toByteArray();
    }
  }
}
