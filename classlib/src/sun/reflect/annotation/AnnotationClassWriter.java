package sun.reflect.annotation;

import java.io.ByteArrayOutputStream;
import sun.reflect.ClassFileWriter;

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
    byte[] bytes = write(name.replace('.', '/'), type);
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

  private static String descriptor(Class<?> t) {
    return ClassFileWriter.descriptor(t);
  }

  private static char primitiveCode(Class<?> t) {
    return ClassFileWriter.primitiveCode(t);
  }

  private static byte[] write(String internalName, AnnotationType type) {
    ClassFileWriter w = new ClassFileWriter();
    int superInit = w.methodRef(BASE, "<init>", INIT_DESCRIPTOR, false);
    // aload_0 aload_1 aload_2 aload_3 invokespecial super.<init> return
    w.method(0x0001, "<init>", INIT_DESCRIPTOR, 4, 4, new byte[] {0x2a, 0x2b, 0x2c, 0x2d,
        (byte) 0xb7, (byte) (superInit >> 8), (byte) superInit, (byte) 0xb1});

    int member = w.methodRef(BASE, "member", "(I)Ljava/lang/Object;", false);
    for (int k = 0; k < type.size(); k++) {
      Class<?> result = type.method(k).getReturnType();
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
      int cast = w.classEntry(castName);
      code.write(0xc0); // checkcast
      code.write(cast >> 8);
      code.write(cast);
      int returnOp = 0xb0; // areturn
      if (result.isPrimitive()) {
        String unbox = result.getName() + "Value";
        int ref = w.methodRef(castName, unbox, "()" + primitiveCode(result), false);
        code.write(0xb6); // invokevirtual xValue
        code.write(ref >> 8);
        code.write(ref);
        char c = primitiveCode(result);
        returnOp = c == 'J' ? 0xad : c == 'F' ? 0xae : c == 'D' ? 0xaf : 0xac;
      }
      code.write(returnOp);
      w.method(0x0001, type.name(k), "()" + descriptor(result), 2, 1, code.toByteArray());
    }
    // synthetic final super
    return w.toBytes(0x1030, internalName, BASE,
        new String[] {type.annotationClass().getName().replace('.', '/')});
  }
}
