package java.lang.reflect;

/**
 * A method of a class. The kernel builds these objects and sets their fields (slot is the
 * method's index in its class's reflection data); invoke enters the kernel's reflective call.
 */
public final class Method extends Executable {
  private Class<?> clazz;
  private int slot;
  private String name;
  private Class<?> returnType;
  private Class<?>[] parameterTypes;
  private Class<?>[] exceptionTypes;
  private int modifiers;
  private transient String signature;
  private byte[] annotations;
  private byte[] parameterAnnotations;
  private byte[] annotationDefault;

  private Method() {}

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

  public Class<?> getReturnType() {
    return returnType;
  }

  @Override
  byte[] annotationBytes() {
    return annotations;
  }

  @Override
  byte[] parameterAnnotationBytes() {
    return parameterAnnotations;
  }

  @Override
  boolean handleParameterNumberMismatch(int resultLength, Class<?>[] parameterTypes) {
    throw new java.lang.annotation.AnnotationFormatError(
        "Parameter annotations don't match number of parameters");
  }

  /** The default of an annotation element method (a new copy of an array); else null. */
  public Object getDefaultValue() {
    if (annotationDefault == null) {
      return null;
    }
    return sun.reflect.annotation.AnnotationParser.defaultValue(this, annotationDefault);
  }

  @Override
  @SuppressWarnings("unchecked")
  public TypeVariable<Method>[] getTypeParameters() {
    return (TypeVariable<Method>[]) super.getTypeParameters();
  }

  @Override
  String genericSignatureText() {
    return signature;
  }

  /** The result type with its type arguments; as getReturnType without a generic signature. */
  public Type getGenericReturnType() {
    Type t = genericResultType();
    return t == null ? returnType : t;
  }

  @Override
  public String toGenericString() {
    return describeGeneric(Modifier.methodModifiers(), isDefault(), getGenericReturnType(),
        clazz.getTypeName() + "." + name);
  }

  @Override
  public Class<?>[] getParameterTypes() {
    return parameterTypes.clone();
  }

  @Override
  public int getParameterCount() {
    return parameterTypes.length;
  }

  @Override
  public Class<?>[] getExceptionTypes() {
    return exceptionTypes.clone();
  }

  public boolean isBridge() {
    return (getModifiers() & Modifier.BRIDGE) != 0;
  }

  public boolean isDefault() {
    return ((getModifiers() & (Modifier.ABSTRACT | Modifier.PUBLIC | Modifier.STATIC))
        == Modifier.PUBLIC) && getDeclaringClass().isInterface();
  }

  @Override
  public boolean equals(Object obj) {
    if (obj instanceof Method) {
      Method other = (Method) obj;
      if (clazz == other.clazz && name.equals(other.name) && returnType == other.returnType) {
        Class<?>[] a = parameterTypes;
        Class<?>[] b = other.parameterTypes;
        if (a.length != b.length) {
          return false;
        }
        for (int i = 0; i < a.length; i++) {
          if (a[i] != b[i]) {
            return false;
          }
        }
        return true;
      }
    }
    return false;
  }

  @Override
  public int hashCode() {
    return clazz.getName().hashCode() ^ name.hashCode();
  }

  @Override
  public String toString() {
    return describe(Modifier.methodModifiers(), isDefault(), returnType,
        clazz.getName() + "." + name);
  }

  /**
   * Calls the method on obj (ignored for a static method) with args, unwrapping primitive
   * arguments and wrapping a primitive result. Without setAccessible(true) the caller must have
   * access to the method.
   */
  public Object invoke(Object obj, Object... args)
      throws IllegalAccessException, IllegalArgumentException, InvocationTargetException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass(), clazz, modifiers,
          Modifier.methodModifiers());
    }
    if (!Modifier.isStatic(modifiers)) {
      if (obj == null) {
        throw new NullPointerException();
      }
      if (!clazz.isInstance(obj)) {
        throw new IllegalArgumentException("object is not an instance of declaring class");
      }
    }
    int count = args == null ? 0 : args.length;
    if (count != parameterTypes.length) {
      throw new IllegalArgumentException("wrong number of arguments");
    }
    return sun.reflect.NativeMethodAccessorImpl.invoke0(this, obj, args);
  }
}
