package sun.reflect.annotation;

import java.lang.annotation.Annotation;
import java.lang.annotation.AnnotationFormatError;
import java.lang.annotation.AnnotationTypeMismatchException;
import java.lang.reflect.Method;
import java.util.LinkedHashMap;
import java.util.Map;

/**
 * Makes annotations from the kernel's annotation bytes (AnnotationBytes) of a class, field,
 * method or constructor. Classes are resolved in the loader of the declaring class (the
 * container). An annotation whose type cannot be found, or is no annotation type, is left out;
 * so is one not kept at run time. An element the type no longer declares is ignored; a value
 * of the wrong type, or naming a missing class or enum constant, is stored as a problem that
 * reading the element raises.
 */
public final class AnnotationParser {
  private static final Annotation[] NONE = new Annotation[0];

  private AnnotationParser() {}

  /** The run-time annotations in the bytes, by type, in their order (empty for null). */
  public static Map<Class<? extends Annotation>, Annotation> parseAnnotations(byte[] raw,
      Class<?> container) {
    Map<Class<? extends Annotation>, Annotation> result = new LinkedHashMap<>();
    if (raw == null) {
      return result;
    }
    AnnotationBytes in = new AnnotationBytes(raw);
    for (int n = in.u2(); n > 0; n--) {
      Annotation a = annotation(in, container, false);
      if (a != null && AnnotationType.of(a.annotationType()).isRuntime()
          && result.put(a.annotationType(), a) != null) {
        throw new AnnotationFormatError("Duplicate annotation for class: " + a.annotationType()
            + ": " + a);
      }
    }
    return result;
  }

  /** The run-time annotations of each parameter in the bytes. */
  public static Annotation[][] parseParameterAnnotations(byte[] raw, Class<?> container) {
    AnnotationBytes in = new AnnotationBytes(raw);
    Annotation[][] result = new Annotation[in.u1()][];
    for (int i = 0; i < result.length; i++) {
      java.util.ArrayList<Annotation> list = new java.util.ArrayList<>();
      for (int n = in.u2(); n > 0; n--) {
        Annotation a = annotation(in, container, false);
        if (a != null && AnnotationType.of(a.annotationType()).isRuntime()) {
          list.add(a);
        }
      }
      result[i] = list.toArray(NONE);
    }
    return result;
  }

  /**
   * The default value of an annotation element method from its bytes: a TypeNotPresentException
   * for a missing class, an AnnotationFormatError for any other unusable value.
   */
  public static Object defaultValue(Method element, byte[] raw) {
    Object v = value(new AnnotationBytes(raw), AnnotationType.wrapperOf(element.getReturnType()),
        element.getDeclaringClass(), element);
    if (v instanceof MemberProblem) {
      RuntimeException e = ((MemberProblem) v).exception();
      if (e instanceof TypeNotPresentException) {
        throw e;
      }
      throw new AnnotationFormatError("Invalid default: " + element);
    }
    return v;
  }

  public static Annotation[] toArray(Map<Class<? extends Annotation>, Annotation> annotations) {
    return annotations.values().toArray(NONE);
  }

  /**
   * One annotation; null when its type is left out (nested annotations raise
   * TypeNotPresentException for a missing type instead).
   */
  private static Annotation annotation(AnnotationBytes in, Class<?> container, boolean nested) {
    String descriptor = in.text();
    Class<?> c;
    try {
      c = TypeNames.resolve(descriptor, container);
    } catch (TypeNotPresentException e) {
      if (nested) {
        throw e;
      }
      in.skipPairs();
      return null;
    }
    AnnotationType type;
    try {
      type = AnnotationType.of(c);
    } catch (IllegalArgumentException e) {
      in.skipPairs();
      return null;
    }
    Object[] values = type.defaultValues();
    int[] order = type.defaultOrder();
    int shown = order.length;
    int n = in.u2();
    int[] all = new int[shown + n];
    System.arraycopy(order, 0, all, 0, shown);
    for (int i = 0; i < n; i++) {
      int k = type.indexOf(in.text());
      if (k < 0) {
        in.skipValue();
        continue;
      }
      if (values[k] == null) {
        all[shown++] = k;
      } else {
        boolean listed = false;
        for (int j = 0; j < shown; j++) {
          listed |= all[j] == k;
        }
        if (!listed) {
          all[shown++] = k;
        }
      }
      values[k] = value(in, type.valueType(k), container, type.method(k));
    }
    int[] finalOrder = new int[shown];
    System.arraycopy(all, 0, finalOrder, 0, shown);
    return type.newAnnotation(values, finalOrder);
  }

  /** One element value for an element of this type (primitives as wrappers). */
  private static Object value(AnnotationBytes in, Class<?> type, Class<?> container,
      Method element) {
    int tag = in.peek();
    if (tag == '[') {
      in.u1();
      return array(in, type, container, element);
    }
    Object v = scalar(in, type, container, element);
    if (!(v instanceof MemberProblem) && !type.isInstance(v)) {
      return mismatch(element, v.getClass() + "[" + v + "]");
    }
    return v;
  }

  private static MemberProblem mismatch(Method element, String found) {
    return new MemberProblem(new AnnotationTypeMismatchException(element, found), found);
  }

  @SuppressWarnings({"unchecked", "rawtypes"})
  private static Object scalar(AnnotationBytes in, Class<?> type, Class<?> container,
      Method element) {
    int tag = in.u1();
    switch (tag) {
      case 'B':
        return (byte) in.s4();
      case 'C':
        return (char) in.s4();
      case 'S':
        return (short) in.s4();
      case 'I':
        return in.s4();
      case 'Z':
        return in.s4() != 0;
      case 'F':
        return Float.intBitsToFloat(in.s4());
      case 'D':
        return Double.longBitsToDouble(in.s8());
      case 'J':
        return in.s8();
      case 's':
        return in.text();
      case 'c': {
        String descriptor = in.text();
        try {
          return TypeNames.resolve(descriptor, container);
        } catch (TypeNotPresentException e) {
          return new MemberProblem(e, descriptor);
        }
      }
      case 'e': {
        String typeName = in.text();
        String constName = in.text();
        Class<?> enumType = type.isArray() ? type.getComponentType() : type;
        if (!enumType.isEnum()) {
          return mismatch(element, typeName + "." + constName);
        }
        try {
          if (enumType != TypeNames.resolve(typeName, container)) {
            return mismatch(element, typeName + "." + constName);
          }
        } catch (TypeNotPresentException e) {
          return mismatch(element, typeName + "." + constName);
        }
        try {
          return Enum.valueOf((Class) enumType, constName);
        } catch (IllegalArgumentException e) {
          return new MemberProblem(new EnumConstantNotPresentException((Class) enumType,
              constName), constName);
        }
      }
      case '@':
        return annotation(in, container, true);
      default:
        throw new AnnotationFormatError("Invalid member-value tag in annotation: " + (char) tag);
    }
  }

  private static Object array(AnnotationBytes in, Class<?> type, Class<?> container,
      Method element) {
    int n = in.u2();
    if (!type.isArray()) {
      for (int i = 0; i < n; i++) {
        in.skipValue();
      }
      return mismatch(element, "Array with component tag: " + (n == 0 ? "" : "?"));
    }
    Class<?> component = type.getComponentType();
    Class<?> boxed = AnnotationType.wrapperOf(component);
    Object result = java.lang.reflect.Array.newInstance(component, n);
    MemberProblem problem = null;
    for (int i = 0; i < n; i++) {
      if (in.peek() == '[') {
        in.skipValue();
        problem = mismatch(element, "Array with component tag: [");
        continue;
      }
      Object v = scalar(in, component, container, element);
      if (v instanceof MemberProblem) {
        problem = (MemberProblem) v;
      } else if (!boxed.isInstance(v)) {
        problem = mismatch(element, "Array with component tag: " + tagOf(v));
      } else if (problem == null) {
        AnnotationValues.set(result, i, v);
      }
    }
    return problem != null ? problem : result;
  }

  private static String tagOf(Object v) {
    if (v instanceof Annotation) {
      return "@";
    }
    return v.getClass().getName();
  }
}
