package java.lang.reflect;

/**
 * A field of a class. The kernel builds these objects and sets their fields (slot is the
 * field's index in its class's reflection data).
 */
public final class Field extends AccessibleObject implements Member {
  private Class<?> clazz;
  private int slot;
  private String name;
  private Class<?> type;
  private int modifiers;
  private transient String signature;
  private byte[] annotations;

  private Field() {}

  @Override
  public Class<?> getDeclaringClass() {
    return clazz;
  }

  @Override
  public String getName() {
    return name;
  }

  @Override
  public int getModifiers() {
    return modifiers;
  }

  @Override
  public boolean isSynthetic() {
    return (modifiers & Modifier.SYNTHETIC) != 0;
  }

  public Class<?> getType() {
    return type;
  }

  /** The run-time annotations of the declaration, made from its annotation bytes once. */
  private transient java.util.Map<Class<? extends java.lang.annotation.Annotation>,
      java.lang.annotation.Annotation> declaredAnnotations;

  private synchronized java.util.Map<Class<? extends java.lang.annotation.Annotation>,
      java.lang.annotation.Annotation> declaredAnnotations() {
    if (declaredAnnotations == null) {
      declaredAnnotations = sun.reflect.annotation.AnnotationParser.parseAnnotations(
          annotations, getDeclaringClass());
    }
    return declaredAnnotations;
  }

  @Override
  public <A extends java.lang.annotation.Annotation> A getAnnotation(Class<A> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    return annotationClass.cast(declaredAnnotations().get(annotationClass));
  }

  @Override
  public <A extends java.lang.annotation.Annotation> A[] getAnnotationsByType(
      Class<A> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    return sun.reflect.annotation.AnnotationSupport.directlyAndIndirectlyPresent(
        declaredAnnotations(), annotationClass);
  }

  @Override
  public java.lang.annotation.Annotation[] getDeclaredAnnotations() {
    return sun.reflect.annotation.AnnotationParser.toArray(declaredAnnotations());
  }

  /** The declared type with its type arguments; as getType without a generic signature. */
  public Type getGenericType() {
    return signature == null ? type
        : sun.reflect.generics.GenericSignatures.ofField(signature, clazz);
  }

  public String toGenericString() {
    String mods = Modifier.toString(modifiers & Modifier.fieldModifiers());
    return (mods.isEmpty() ? "" : mods + " ") + getGenericType().getTypeName() + " "
        + clazz.getTypeName() + "." + name;
  }

  @Override
  public boolean equals(Object obj) {
    if (obj instanceof Field) {
      Field other = (Field) obj;
      return clazz == other.clazz && name.equals(other.name) && type == other.type;
    }
    return false;
  }

  @Override
  public int hashCode() {
    return clazz.getName().hashCode() ^ name.hashCode();
  }

  @Override
  public String toString() {
    String mods = Modifier.toString(modifiers & Modifier.fieldModifiers());
    return (mods.isEmpty() ? "" : mods + " ") + Executable.typeName(type) + " "
        + clazz.getName() + "." + name;
  }
}
