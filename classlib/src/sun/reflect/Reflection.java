package sun.reflect;

import java.lang.reflect.Modifier;

/** What the kernel tells about the calling frames, and the language's member access rules. */
public final class Reflection {
  private Reflection() {}

  /**
   * The class of the method that called the method calling this one (reflective frames
   * passed); null when there is none.
   */
  public static native Class<?> getCallerClass();

  /**
   * The class whose method runs depth frames up: 0 is Reflection itself, 1 the method calling
   * this one (reflective frames not counted); null past the end of the stack.
   */
  public static native Class<?> getCallerClass(int depth);

  /**
   * Checks that code of class currentClass may use a member of memberClass with these
   * modifiers; denied access raises IllegalAccessException naming the modifiers.
   */
  public static void ensureMemberAccess(Class<?> currentClass, Class<?> memberClass,
      Object target, int modifiers) throws IllegalAccessException {
    if (currentClass == null || memberClass == null) {
      throw new InternalError();
    }
    if (!verifyMemberAccess(currentClass, memberClass, target, modifiers)) {
      throw new IllegalAccessException(currentClass + " cannot access a member of "
          + memberClass + " with modifiers \"" + Modifier.toString(modifiers) + "\"");
    }
  }

  /**
   * Whether code of class currentClass may use a member of memberClass with these modifiers,
   * as Java 8 allows it: its own members; in an accessible class (public, or of the same
   * runtime package), public members, package members of the same runtime package, and
   * protected ones there or from a subclass. Private members are reached by their own class
   * only (nested classes reach each other's through the accessors javac writes).
   */
  public static boolean verifyMemberAccess(Class<?> currentClass, Class<?> memberClass,
      Object target, int modifiers) {
    if (currentClass == memberClass) {
      return true;
    }
    boolean samePackage = samePackage(currentClass, memberClass);
    if (!Modifier.isPublic(memberClass.getModifiers()) && !samePackage) {
      return false;
    } else if (Modifier.isPublic(modifiers)) {
      return true;
    } else if (Modifier.isPrivate(modifiers)) {
      return false;
    }
    return samePackage
        || (Modifier.isProtected(modifiers) && memberClass.isAssignableFrom(currentClass));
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
