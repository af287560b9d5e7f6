package sun.reflect.annotation;

import java.lang.annotation.Annotation;
import java.lang.annotation.AnnotationFormatError;
import java.lang.annotation.Repeatable;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Map;

/** The annotations of a type present on a declaration, repeated ones inside their container. */
public final class AnnotationSupport {
  private AnnotationSupport() {}

  /**
   * The annotation of this type in the map, and those its container in the map holds; the
   * container's come first when the map lists the container before a direct one.
   */
  public static <A extends Annotation> A[] directlyAndIndirectlyPresent(
      Map<Class<? extends Annotation>, Annotation> annotations, Class<A> annotationClass) {
    ArrayList<A> result = new ArrayList<>();
    A direct = annotationClass.cast(annotations.get(annotationClass));
    if (direct != null) {
      result.add(direct);
    }
    A[] indirect = indirectlyPresent(annotations, annotationClass);
    if (indirect != null && indirect.length != 0) {
      boolean indirectFirst = direct == null || containerFirst(annotations, annotationClass);
      result.addAll(indirectFirst ? 0 : 1, Arrays.asList(indirect));
    }
    @SuppressWarnings("unchecked")
    A[] array = (A[]) java.lang.reflect.Array.newInstance(annotationClass, result.size());
    return result.toArray(array);
  }

  /**
   * As directlyAndIndirectlyPresent over a class's own annotations; for an inherited type
   * without any there, over the nearest superclass's that has some.
   */
  public static <A extends Annotation> A[] associated(
      Map<Class<? extends Annotation>, Annotation> declared, Class<?> declaring,
      Class<A> annotationClass) {
    A[] result = directlyAndIndirectlyPresent(declared, annotationClass);
    if (AnnotationType.of(annotationClass).isInherited()) {
      for (Class<?> s = declaring.getSuperclass(); result.length == 0 && s != null;
          s = s.getSuperclass()) {
        Map<Class<? extends Annotation>, Annotation> own = new java.util.LinkedHashMap<>();
        for (Annotation a : s.getDeclaredAnnotations()) {
          own.put(a.annotationType(), a);
        }
        result = directlyAndIndirectlyPresent(own, annotationClass);
      }
    }
    return result;
  }

  private static <A extends Annotation> A[] indirectlyPresent(
      Map<Class<? extends Annotation>, Annotation> annotations, Class<A> annotationClass) {
    Repeatable repeatable = annotationClass.getDeclaredAnnotation(Repeatable.class);
    if (repeatable == null) {
      return null;
    }
    Annotation container = annotations.get(repeatable.value());
    if (container == null) {
      return null;
    }
    Object values = valueOf(container);
    if (!(values instanceof Annotation[])
        || !annotationClass.isAssignableFrom(values.getClass().getComponentType())) {
      throw invalidContainer(container, null);
    }
    @SuppressWarnings("unchecked")
    A[] array = (A[]) values;
    for (A a : array) {
      if (!annotationClass.isInstance(a)) {
        throw invalidContainer(container, null);
      }
    }
    return array;
  }

  private static Object valueOf(Annotation container) {
    try {
      if (container instanceof AnnotationInstance) {
        AnnotationInstance ours = (AnnotationInstance) container;
        int k = ours.type().indexOf("value");
        if (k < 0) {
          throw invalidContainer(container, null);
        }
        return ours.member(k);
      }
      java.lang.reflect.Method m = container.annotationType().getMethod("value");
      m.setAccessible(true);
      return m.invoke(container);
    } catch (ReflectiveOperationException | ClassCastException e) {
      throw invalidContainer(container, e);
    }
  }

  private static AnnotationFormatError invalidContainer(Annotation container, Throwable cause) {
    return new AnnotationFormatError(container + " is an invalid container for repeating "
        + "annotations", cause);
  }

  private static boolean containerFirst(Map<Class<? extends Annotation>, Annotation> annotations,
      Class<? extends Annotation> annotationClass) {
    Class<? extends Annotation> containerClass =
        annotationClass.getDeclaredAnnotation(Repeatable.class).value();
    for (Class<? extends Annotation> c : annotations.keySet()) {
      if (c == annotationClass) {
        return false;
      }
      if (c == containerClass) {
        return true;
      }
    }
    return false;
  }
}
