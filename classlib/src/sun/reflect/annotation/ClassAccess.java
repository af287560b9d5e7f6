package sun.reflect.annotation;

/**
 * What the annotation machinery needs of java.lang's internals: a class's raw annotation bytes,
 * its annotation-type slot, and defining a class in a given loader. java.lang.Class supplies the
 * one implementation, registered when the machinery first asks for it.
 */
public abstract class ClassAccess {
  private static ClassAccess access;

  /** The annotation bytes of a class (null when it has none). */
  public abstract byte[] rawAnnotations(Class<?> c);

  /** The AnnotationType kept in an annotation class, or null before it is made. */
  public abstract Object annotationType(Class<?> c);

  public abstract void setAnnotationType(Class<?> c, Object type);

  /** Defines a class from class-file bytes in the loader. */
  public abstract Class<?> define(ClassLoader loader, String name, byte[] bytes);

  /** Called once, by java.lang.Class's implementation; later calls are refused. */
  public static synchronized void register(ClassAccess implementation) {
    if (access != null || implementation.getClass().getEnclosingClass() != Class.class) {
      throw new SecurityException("ClassAccess is registered by java.lang.Class");
    }
    access = implementation;
  }

  static synchronized ClassAccess get() {
    if (access == null) {
      try {
        Class.forName("java.lang.Class$AnnotationAccess", true, null);
      } catch (ClassNotFoundException e) {
        throw new InternalError(e);
      }
    }
    return access;
  }
}
