package java.lang.reflect;

/** A reflected member whose language access checks can be switched off. */
public class AccessibleObject implements AnnotatedElement {
  boolean override;

  protected AccessibleObject() {}

  public void setAccessible(boolean flag) throws SecurityException {
    override = flag;
  }

  public static void setAccessible(AccessibleObject[] array, boolean flag)
      throws SecurityException {
    for (AccessibleObject o : array) {
      o.setAccessible(flag);
    }
  }

  public boolean isAccessible() {
    return override;
  }

  @Override
  public <T extends java.lang.annotation.Annotation> T getAnnotation(Class<T> annotationClass) {
    throw new AssertionError("All subclasses should override this method");
  }

  @Override
  public java.lang.annotation.Annotation[] getAnnotations() {
    return getDeclaredAnnotations();
  }

  /** Members inherit no annotations: the same as getAnnotation. */
  @Override
  public <T extends java.lang.annotation.Annotation> T getDeclaredAnnotation(
      Class<T> annotationClass) {
    return getAnnotation(annotationClass);
  }

  /** Members inherit no annotations: the same as getAnnotationsByType. */
  @Override
  public <T extends java.lang.annotation.Annotation> T[] getDeclaredAnnotationsByType(
      Class<T> annotationClass) {
    return getAnnotationsByType(annotationClass);
  }

  @Override
  public java.lang.annotation.Annotation[] getDeclaredAnnotations() {
    throw new AssertionError("All subclasses should override this method");
  }

  /**
   * Checks that code of class caller may use a member of memberClass with these modifiers, as
   * the language allows it: its own members; in an accessible class (public, or of the same
   * runtime package), public members, private members of classes nested in the same top-level
   * class, package members of the same runtime package, and protected ones there or from a
   * subclass. Denied access raises IllegalAccessException.
   */
  static void checkAccess(Class<?> caller, Class<?> memberClass, int modifiers, int shown)
      throws IllegalAccessException {
    if (caller == memberClass) {
      return;
    }
    boolean samePackage = caller != null && samePackage(caller, memberClass);
    boolean allowed;
    if (!Modifier.isPublic(memberClass.getModifiers()) && !samePackage) {
      allowed = false;
    } else if (Modifier.isPublic(modifiers)) {
      allowed = true;
    } else if (Modifier.isPrivate(modifiers)) {
      allowed = caller != null && outermost(caller) == outermost(memberClass);
    } else {
      allowed = samePackage || (Modifier.isProtected(modifiers) && caller != null
          && memberClass.isAssignableFrom(caller));
    }
    if (!allowed) {
      throw new IllegalAccessException((caller == null ? "null" : caller.toString())
          + " cannot access a member of " + memberClass + " with modifiers \""
          + Modifier.toString(modifiers & shown) + "\"");
    }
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

  /** The top-level class in whose body c is declared (c itself when top-level). */
  private static Class<?> outermost(Class<?> c) {
    for (Class<?> outer = c.getEnclosingClass(); outer != null; outer = c.getEnclosingClass()) {
      c = outer;
    }
    return c;
  }
}
