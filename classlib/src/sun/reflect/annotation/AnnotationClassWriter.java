package sun.reflect.annotation;

import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.HashMap;

/**
 * Generates and defines the class of an annotation type's instances:
 *
 * <pre>
 * final class $AnnotationN extends AnnotationInstance implements A {
 *   public $AnnotationN(AnnotationType t, Object[] values, int[] shown) { super(t, values, shown); }
 *   public R e() { return (R) member(k); }   // per element k, primitives unwrapped
 * }
 * </pre>
 *
 * The class goes into the annotation type's own loader and package, so that a package-private
 * annotation type can be implemented; the boot loader's types get a loader of their own.
 */
final class AnnotationClassWriter {
  private static final String BASE = "sun/reflect/annotation/AnnotationInstance";
  private static final String INIT_DESCRIPTOR =
      "(Lsun/reflect/annotation/AnnotationType;[Ljava/lang/Object;[I)V";
  private static int count;
  private static ClassLoader bootTypesLoader;

  private final ByteArrayOutputStream poolBytes = new ByteArrayOutputStream();
  private final DataOutputStream pool = new DataOutputStream(poolBytes);
  private final HashMap<String, Integer> entries = new HashMap<>();
  private int poolCount = 1;

  private AnnotationClassWriter() {}

  /** Defines the class of the type's instances. */
  static Class<?> define(AnnotationType type) {
    Class<?> a = type.annotationClass();
    ClassLoader loader = a.getClassLoader();
    int n;
    synchronized (AnnotationClassWriter.class) {
      n = ++count;
      if (loader == null && bootTypesLoader == null) {
        bootTypesLoader = new BootTypesLoader();
      }
    }
    String name;
    if (loader == null) {
      name = "sun.reflect.annotation.$Annotation" + n;
    } else {
      String own = a.getName();
      int dot = own.lastIndexOf('.');
      name = (dot < 0 ? "" : own.substring(0, dot + 1)) + "$Annotation" + n;
    }
    byte[] bytes;
    try {
      bytes = new AnnotationClassWriter().write(name.replace('.', '/'), type);
    } catch (IOException e) {
      throw new InternalError(e);
    }
    if (loader == null) {
      return ((BootTypesLoader) bootTypesLoader).define(name, bytes);
    }
    return ClassAccess.get().define(loader, name, bytes);
  }

  /** Defines the classes of annotation types of the boot loader. */
  private static final class BootTypesLoader extends ClassLoader {
    BootTypesLoader() {
      super(null);
    }

    Class<?> define(String name, byte[] bytes) {
      return defineClass(name, bytes, 0, bytes.length);
    }
  }

  private int entry(String key, int tag, int a, int b, String text) throws IOException {
    Integer known = entries.get(key);
    if (known != null) {
      return known;
    }
    pool.writeByte(tag);
    if (tag == 1) {
      pool.writeUTF(text);
    } else if (tag == 7) {
      pool.writeShort(a);
    } else {
      pool.writeShort(a);
      pool.writeShort(b);
    }
    entries.put(key, poolCount);
    return poolCount++;
  }

  private int utf8(String s) throws IOException {
    return entry("U" + s, 1, 0, 0, s);
  }

  private int classEntry(String internalName) throws IOException {
    return entry("C" + internalName, 7, utf8(internalName), 0, null);
  }

  private int methodRef(String owner, String name, String descriptor) throws IOException {
    int c = classEntry(owner);
    int nt = entry("N" + name + " " + descriptor, 12, utf8(name), utf8(descriptor), null);
    return entry("M" + owner + "." + name + descriptor, 10, c, nt, null);
  }

  private static String descriptor(Class<?> t) {
    if (t.isArray()) {
      return t.getName().replace('.', '/');
    }
    if (!t.isPrimitive()) {
      return "L" + t.getName().replace('.', '/') + ";";
    }
    return String.valueOf(primitiveCode(t));
  }

  private static char primitiveCode(Class<?> t) {
    if (t == int.class) {
      return 'I';
    } else if (t == long.class) {
      return 'J';
    } else if (t == boolean.class) {
      return 'Z';
    } else if (t == byte.class) {
      return 'B';
    } else if (t == char.class) {
      return 'C';
    } else if (t == short.class) {
      return 'S';
    } else if (t == float.class) {
      return 'F';
    } else if (t == double.class) {
      return 'D';
    }
    return 'V';
  }

  /** A method's code and its constant-pool references, written after the pool is complete. */
  private static final class MethodCode {
    int name;
    int descriptor;
    int maxStack;
    int maxLocals;
    byte[] code;
  }

  private byte[] write(String internalName, AnnotationType type) throws IOException {
    int thisClass = classEntry(internalName);
    int superClass = classEntry(BASE);
    int annotation = classEntry(type.annotationClass().getName().replace('.', '/'));
    int codeName = utf8("Code");
    ArrayList<MethodCode> methods = new ArrayList<>();

    MethodCode init = new MethodCode();
    init.name = utf8("<init>");
    init.descriptor = utf8(INIT_DESCRIPTOR);
    init.maxStack = 4;
    init.maxLocals = 4;
    int superInit = methodRef(BASE, "<init>", INIT_DESCRIPTOR);
    // aload_0 aload_1 aload_2 aload_3 invokespecial super.<init> return
    init.code = new byte[] {0x2a, 0x2b, 0x2c, 0x2d, (byte) 0xb7, (byte) (superInit >> 8),
        (byte) superInit, (byte) 0xb1};
    methods.add(init);

    int member = methodRef(BASE, "member", "(I)Ljava/lang/Object;");
    for (int k = 0; k < type.size(); k++) {
      Class<?> result = type.method(k).getReturnType();
      MethodCode m = new MethodCode();
      m.name = utf8(type.name(k));
      m.descriptor = utf8("()" + descriptor(result));
      m.maxStack = 2;
      m.maxLocals = 1;
      ByteArrayOutputStream code = new ByteArrayOutputStream();
      code.write(0x2a); // aload_0
      code.write(0x11); // sipush k
      code.write(k >> 8);
      code.write(k);
      code.write(0xb6); // invokevirtual member
      code.write(member >> 8);
      code.write(member);
      Class<?> boxed = AnnotationType.wrapperOf(result);
      String castName = boxed.isArray() ? descriptor(boxed) : boxed.getName().replace('.', '/');
      int cast = classEntry(castName);
      code.write(0xc0); // checkcast
      code.write(cast >> 8);
      code.write(cast);
      int returnOp = 0xb0; // areturn
      if (result.isPrimitive()) {
        String unbox = result.getName() + "Value";
        int ref = methodRef(castName, unbox, "()" + primitiveCode(result));
        code.write(0xb6); // invokevirtual xValue
        code.write(ref >> 8);
        code.write(ref);
        char c = primitiveCode(result);
        returnOp = c == 'J' ? 0xad : c == 'F' ? 0xae : c == 'D' ? 0xaf : 0xac;
      }
      code.write(returnOp);
      m.code = code.toByteArray();
      methods.add(m);
    }

    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    DataOutputStream out = new DataOutputStream(bytes);
    out.writeInt(0xcafebabe);
    out.writeShort(0);
    out.writeShort(52);
    out.writeShort(poolCount);
    pool.flush();
    out.write(poolBytes.toByteArray());
    out.writeShort(0x1030); // synthetic final super
    out.writeShort(thisClass);
    out.writeShort(superClass);
    out.writeShort(1);
    out.writeShort(annotation);
    out.writeShort(0); // fields
    out.writeShort(methods.size());
    for (MethodCode m : methods) {
      out.writeShort(0x0001); // public
      out.writeShort(m.name);
      out.writeShort(m.descriptor);
      out.writeShort(1);
      out.writeShort(codeName);
      out.writeInt(12 + m.code.length);
      out.writeShort(m.maxStack);
      out.writeShort(m.maxLocals);
      out.writeInt(m.code.length);
      out.write(m.code);
      out.writeShort(0); // exception table
      out.writeShort(0); // attributes
    }
    out.writeShort(0); // class attributes
    out.flush();
    return bytes.toByteArray();
  }
}
