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
   * Checks that code of class caller may use a member of memberClass with these modifiers
   * (sun.reflect.Reflection.ensureMemberAccess); the text names the modifiers in shown.
   */
  static void checkAccess(Class<?> caller, Class<?> memberClass, int modifiers, int shown)
      throws IllegalAccessException {
    if (caller != null) {
      sun.reflect.Reflection.ensureMemberAccess(caller, memberClass, null, modifiers & shown);
    } else if (!Modifier.isPublic(memberClass.getModifiers()) || !Modifier.isPublic(modifiers)) {
      throw new IllegalAccessException("null cannot access a member of " + memberClass
          + " with modifiers \"" + Modifier.toString(modifiers & shown) + "\"");
    }
  }
}
