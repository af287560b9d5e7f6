package java.lang.reflect;

import java.lang.annotation.Annotation;

/** A parameter of a method or constructor: its name, modifiers, type and annotations. */
public final class Parameter implements AnnotatedElement {
  private final String name;
  private final int modifiers;
  private final Executable executable;
  private final int index;

  /** The kernel makes these too, setting the four fields by name. */
  Parameter(String name, int modifiers, Executable executable, int index) {
    this.name = name;
    this.modifiers = modifiers;
    this.executable = executable;
    this.index = index;
  }

  @Override
  public boolean equals(Object obj) {
    if (obj instanceof Parameter) {
      Parameter other = (Parameter) obj;
      return other.executable.equals(executable) && other.index == index;
    }
    return false;
  }

  @Override
  public int hashCode() {
    return executable.hashCode() ^ index;
  }

  /** Whether the class file records the parameter's name. */
  public boolean isNamePresent() {
    return executable.hasRealParameterData() && name != null;
  }

  @Override
  public String toString() {
    StringBuilder sb = new StringBuilder();
    String typename = getParameterizedType().getTypeName();
    sb.append(Modifier.toString(getModifiers()));
    if (modifiers != 0) {
      sb.append(' ');
    }
    if (isVarArgs()) {
      sb.append(typename.replaceFirst("\\[\\]$", "..."));
    } else {
      sb.append(typename);
    }
    return sb.append(' ').append(getName()).toString();
  }

  public Executable getDeclaringExecutable() {
    return executable;
  }

  public int getModifiers() {
    return modifiers;
  }

  /** The recorded name, or "arg" and the index when none is recorded. */
  public String getName() {
    return name == null || name.isEmpty() ? "arg" + index : name;
  }

  String getRealName() {
    return name;
  }

  public Type getParameterizedType() {
    Type[] generic = executable.getGenericParameterTypes();
    return generic.length == executable.getParameterCount() ? generic[index] : getType();
  }

  public Class<?> getType() {
    return executable.getParameterTypes()[index];
  }

  public boolean isImplicit() {
    return (modifiers & 0x8000) != 0;
  }

  public boolean isSynthetic() {
    return (modifiers & Modifier.SYNTHETIC) != 0;
  }

  public boolean isVarArgs() {
    return executable.isVarArgs() && index == executable.getParameterCount() - 1;
  }

  @Override
  public <T extends Annotation> T getAnnotation(Class<T> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    for (Annotation a : getDeclaredAnnotations()) {
      if (a.annotationType() == annotationClass) {
        return annotationClass.cast(a);
      }
    }
    return null;
  }

  @Override
  @SuppressWarnings("unchecked")
  public <T extends Annotation> T[] getAnnotationsByType(Class<T> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    java.util.Map<Class<? extends Annotation>, Annotation> map = new java.util.LinkedHashMap<>();
    for (Annotation a : getDeclaredAnnotations()) {
      map.put(a.annotationType(), a);
    }
    return sun.reflect.annotation.AnnotationSupport.directlyAndIndirectlyPresent(map,
        annotationClass);
  }

  @Override
  public Annotation[] getDeclaredAnnotations() {
    return executable.getParameterAnnotations()[index];
  }

  @Override
  public <T extends Annotation> T getDeclaredAnnotation(Class<T> annotationClass) {
    return getAnnotation(annotationClass);
  }

  @Override
  public <T extends Annotation> T[] getDeclaredAnnotationsByType(Class<T> annotationClass) {
    return getAnnotationsByType(annotationClass);
  }

  @Override
  public Annotation[] getAnnotations() {
    return getDeclaredAnnotations();
  }
}
