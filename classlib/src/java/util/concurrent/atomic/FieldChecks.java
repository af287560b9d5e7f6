package java.util.concurrent.atomic;

import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import sun.reflect.Reflection;

/**
 * The checks the field updaters make when they are created: the field exists and the caller may
 * reach it (both failures wrapped in RuntimeException), then its type, volatile and not static.
 */
final class FieldChecks {
  private FieldChecks() {}

  /** The field, once the caller's access to it is checked. */
  static Field find(Class<?> tclass, String fieldName, Class<?> caller) {
    try {
      Field f = tclass.getDeclaredField(fieldName);
      Reflection.ensureMemberAccess(caller, tclass, null, f.getModifiers());
      return f;
    } catch (NoSuchFieldException | IllegalAccessException | RuntimeException e) {
      throw new RuntimeException(e);
    }
  }

  /** Raises the failures of a field of the right type that is not volatile or is static. */
  static void checkModifiers(Field f) {
    int modifiers = f.getModifiers();
    if (!Modifier.isVolatile(modifiers)) {
      throw new IllegalArgumentException("Must be volatile type");
    }
    if (Modifier.isStatic(modifiers)) {
      throw new IllegalArgumentException();
    }
  }

  /**
   * The class whose instances the updater accepts: the declaring class, or the caller when it
   * reaches a protected field of its superclass from another package (so that it updates only
   * objects of its own kind).
   */
  static Class<?> receiverClass(Field f, Class<?> tclass, Class<?> caller) {
    if (Modifier.isProtected(f.getModifiers()) && tclass.isAssignableFrom(caller)
        && !samePackage(tclass, caller)) {
      return caller;
    }
    return tclass;
  }

  /**
   * Raises the failure of an update of obj, which is not of the receiver class: a
   * ClassCastException, or for a protected field reached from a subclass in another package, an
   * IllegalAccessException (wrapped) naming that subclass (a NullPointerException for null).
   */
  static RuntimeException receiverFailure(Class<?> receiver, Class<?> tclass, Object obj) {
    if (receiver == tclass) {
      return new ClassCastException();
    }
    if (obj == null) {
      return new NullPointerException();
    }
    return new RuntimeException(new IllegalAccessException("Class " + receiver.getName()
        + " can not access a protected member of class " + tclass.getName()
        + " using an instance of " + obj.getClass().getName()));
  }

  private static boolean samePackage(Class<?> a, Class<?> b) {
    if (a.getClassLoader() != b.getClassLoader()) {
      return false;
    }
    String x = a.getName();
    String y = b.getName();
    int dot = x.lastIndexOf('.');
    return dot == y.lastIndexOf('.') && x.regionMatches(0, y, 0, dot + 1);
  }
}
