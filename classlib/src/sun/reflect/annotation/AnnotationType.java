package sun.reflect.annotation;

import java.lang.annotation.Annotation;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/**
 * What the library knows of an annotation type: its elements (names, types, defaults), whether
 * it is kept at run time and inherited by subclasses, and the generated class of its instances.
 * Kept in the annotation class; made on first need.
 */
public final class AnnotationType {
  private final Class<? extends Annotation> annotationClass;
  private final Method[] methods;
  private final String[] names;
  /** The element types, primitives as their wrapper classes. */
  private final Class<?>[] valueTypes;
  private final Object[] defaults;
  /** The elements with defaults, in the order an annotation's toString starts with. */
  private final int[] defaultOrder;
  private final boolean runtime;
  private final boolean inherited;
  private java.lang.reflect.Constructor<?> factory;

  /** The annotation type of c; IllegalArgumentException when c is no annotation type. */
  public static AnnotationType of(Class<?> c) {
    ClassAccess access = ClassAccess.get();
    Object known = access.annotationType(c);
    if (known != null) {
      return (AnnotationType) known;
    }
    if (!c.isAnnotation()) {
      throw new IllegalArgumentException("Not an annotation type");
    }
    @SuppressWarnings("unchecked")
    AnnotationType made = new AnnotationType((Class<? extends Annotation>) c,
        access.rawAnnotations(c));
    synchronized (AnnotationType.class) {
      known = access.annotationType(c);
      if (known != null) {
        return (AnnotationType) known;
      }
      access.setAnnotationType(c, made);
      return made;
    }
  }

  private AnnotationType(Class<? extends Annotation> c, byte[] raw) {
    annotationClass = c;
    java.util.ArrayList<Method> elements = new java.util.ArrayList<>();
    for (Method m : c.getDeclaredMethods()) {
      int modifiers = m.getModifiers();
      if (Modifier.isPublic(modifiers) && Modifier.isAbstract(modifiers) && !m.isSynthetic()) {
        if (m.getParameterTypes().length != 0) {
          throw new IllegalArgumentException(m + " has params");
        }
        elements.add(m);
      }
    }
    int n = elements.size();
    methods = elements.toArray(new Method[n]);
    names = new String[n];
    valueTypes = new Class<?>[n];
    defaults = new Object[n];
    int withDefault = 0;
    for (int k = 0; k < n; k++) {
      names[k] = methods[k].getName();
      valueTypes[k] = wrapperOf(methods[k].getReturnType());
      defaults[k] = methods[k].getDefaultValue();
      if (defaults[k] != null) {
        withDefault++;
      }
    }
    defaultOrder = hashOrder(withDefault);
    MetaAnnotations meta = MetaAnnotations.read(raw);
    runtime = "RUNTIME".equals(meta.retention);
    inherited = meta.inherited;
  }

  /**
   * The elements with defaults in the order of a hash map of their names that grows from
   * nothing: by bucket (the name's spread hash modulo the table size the map reaches), names
   * sharing a bucket in declaration order.
   */
  private int[] hashOrder(int count) {
    int[] order = new int[count];
    int capacity = 1;
    while (count > (int) (capacity * 0.75f)) {
      capacity *= 2;
    }
    int i = 0;
    for (int bucket = 0; bucket < capacity && i < count; bucket++) {
      for (int k = 0; k < names.length; k++) {
        if (defaults[k] == null) {
          continue;
        }
        int h = names[k].hashCode();
        if (((h ^ (h >>> 16)) & (capacity - 1)) == bucket) {
          order[i++] = k;
        }
      }
    }
    return order;
  }

  /** The wrapper class of a primitive type; other types themselves. */
  static Class<?> wrapperOf(Class<?> t) {
    if (!t.isPrimitive()) {
      return t;
    }
    if (t == int.class) {
      return Integer.class;
    } else if (t == long.class) {
      return Long.class;
    } else if (t == boolean.class) {
      return Boolean.class;
    } else if (t == byte.class) {
      return Byte.class;
    } else if (t == char.class) {
      return Character.class;
    } else if (t == short.class) {
      return Short.class;
    } else if (t == float.class) {
      return Float.class;
    } else if (t == double.class) {
      return Double.class;
    }
    return Void.class;
  }

  public Class<? extends Annotation> annotationClass() {
    return annotationClass;
  }

  /** Whether the annotation is kept at run time (RetentionPolicy.RUNTIME). */
  public boolean isRuntime() {
    return runtime;
  }

  public boolean isInherited() {
    return inherited;
  }

  int size() {
    return names.length;
  }

  String name(int k) {
    return names[k];
  }

  Method method(int k) {
    return methods[k];
  }

  Class<?> valueType(int k) {
    return valueTypes[k];
  }

  /** The element of that name, or -1. */
  int indexOf(String name) {
    for (int k = 0; k < names.length; k++) {
      if (names[k].equals(name)) {
        return k;
      }
    }
    return -1;
  }

  Object[] defaultValues() {
    return defaults.clone();
  }

  int[] defaultOrder() {
    return defaultOrder.clone();
  }

  /** A new annotation of this type with these element values, shown in this order. */
  Annotation newAnnotation(Object[] values, int[] shown) {
    java.lang.reflect.Constructor<?> f;
    synchronized (this) {
      if (factory == null) {
        Class<?> implementation = AnnotationClassWriter.define(this);
        factory = implementation.getDeclaredConstructors()[0];
        factory.setAccessible(true);
      }
      f = factory;
    }
    try {
      return (Annotation) f.newInstance(this, values, shown);
    } catch (ReflectiveOperationException e) {
      throw new InternalError(e);
    }
  }

  /** Retention and Inherited as an annotation type's own annotation bytes state them. */
  private static final class MetaAnnotations {
    String retention = "CLASS";
    boolean inherited;

    static MetaAnnotations read(byte[] raw) {
      MetaAnnotations meta = new MetaAnnotations();
      if (raw == null) {
        return meta;
      }
      AnnotationBytes in = new AnnotationBytes(raw);
      int n = in.u2();
      for (int i = 0; i < n; i++) {
        String type = in.text();
        int pairs = in.u2();
        for (int p = 0; p < pairs; p++) {
          String name = in.text();
          if (type.equals("Ljava/lang/annotation/Retention;") && name.equals("value")
              && in.peek() == 'e') {
            in.u1();
            in.text();
            meta.retention = in.text();
          } else {
            in.skipValue();
          }
        }
        if (type.equals("Ljava/lang/annotation/Inherited;")) {
          meta.inherited = true;
        }
      }
      return meta;
    }
  }
}
