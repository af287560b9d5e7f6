package java.lang.reflect;

import java.lang.annotation.Annotation;

/** A declaration that can carry annotations: a class, field, method or constructor. */
public interface AnnotatedElement {
  default boolean isAnnotationPresent(Class<? extends Annotation> annotationClass) {
    return getAnnotation(annotationClass) != null;
  }

  <T extends Annotation> T getAnnotation(Class<T> annotationClass);

  Annotation[] getAnnotations();

  /** The annotations of this type present, directly or inside their container. */
  default <T extends Annotation> T[] getAnnotationsByType(Class<T> annotationClass) {
    return getDeclaredAnnotationsByType(annotationClass);
  }

  default <T extends Annotation> T getDeclaredAnnotation(Class<T> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    for (Annotation a : getDeclaredAnnotations()) {
      if (annotationClass.equals(a.annotationType())) {
        return annotationClass.cast(a);
      }
    }
    return null;
  }

  default <T extends Annotation> T[] getDeclaredAnnotationsByType(Class<T> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    java.util.Map<Class<? extends Annotation>, Annotation> declared =
        new java.util.LinkedHashMap<>();
    for (Annotation a : getDeclaredAnnotations()) {
      declared.put(a.annotationType(), a);
    }
    return sun.reflect.annotation.AnnotationSupport.directlyAndIndirectlyPresent(declared,
        annotationClass);
  }

  Annotation[] getDeclaredAnnotations();
}
