package java.lang.reflect;

/**
 * A constructor of a class. The kernel builds these objects and sets their fields (slot is the
 * constructor's index in its class's reflection data); newInstance enters the kernel's
 * reflective call.
 */
public final class Constructor<T> extends Executable {
  private Class<T> clazz;
  private int slot;
  private Class<?>[] parameterTypes;
  private Class<?>[] exceptionTypes;
  private int modifiers;
  private transient String signature;
  private byte[] annotations;
  private byte[] parameterAnnotations;

  private Constructor() {}

  @Override
  public Class<T> getDeclaringClass() {
    return clazz;
  }

  @Override
  public String getName() {
    return clazz.getName();
  }

  @Override
  public int getModifiers() {
    return modifiers;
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

  @Override
  String genericSignatureText() {
    return signature;
  }

  @Override
  byte[] annotationBytes() {
    return annotations;
  }

  @Override
  byte[] parameterAnnotationBytes() {
    return parameterAnnotations;
  }

  /**
   * An enum's constructor has the name and ordinal first, a member class's the outer instance;
   * a local or anonymous class's cannot be counted reliably and stays as recorded.
   */
  @Override
  boolean handleParameterNumberMismatch(int resultLength, Class<?>[] parameterTypes) {
    int count = parameterTypes.length;
    if (clazz.isEnum()) {
      return resultLength + 2 == count && parameterTypes[0] == String.class
          && parameterTypes[1] == int.class;
    }
    if (clazz.isAnonymousClass() || clazz.isLocalClass()) {
      return false;
    }
    if (clazz.isMemberClass() && (clazz.getModifiers() & Modifier.STATIC) == 0
        && resultLength + 1 == count) {
      return true;
    }
    throw new java.lang.annotation.AnnotationFormatError(
        "Parameter annotations don't match number of parameters");
  }

  @Override
  @SuppressWarnings("unchecked")
  public TypeVariable<Constructor<T>>[] getTypeParameters() {
    return (TypeVariable<Constructor<T>>[]) super.getTypeParameters();
  }

  @Override
  public String toGenericString() {
    return describeGeneric(Modifier.constructorModifiers(), false, null, clazz.getTypeName());
  }

  @Override
  public boolean equals(Object obj) {
    if (obj instanceof Constructor) {
      Constructor<?> other = (Constructor<?>) obj;
      // Classes are equal only to themselves.
      return clazz == other.clazz
          && java.util.Arrays.equals(parameterTypes, other.parameterTypes);
    }
    return false;
  }

  @Override
  public int hashCode() {
    return clazz.getName().hashCode();
  }

  @Override
  public String toString() {
    return describe(Modifier.constructorModifiers(), null, clazz.getName());
  }

  /**
   * Makes a new instance with initargs, unwrapping primitive arguments. Without
   * setAccessible(true) the caller must have access to the constructor.
   */
  @SuppressWarnings("unchecked")
  public T newInstance(Object... initargs) throws InstantiationException, IllegalAccessException,
      IllegalArgumentException, InvocationTargetException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass(), clazz, modifiers,
          Modifier.constructorModifiers());
    }
    if ((clazz.getModifiers() & Modifier.ENUM) != 0) {
      throw new IllegalArgumentException("Cannot reflectively create enum objects");
    }
    int count = initargs == null ? 0 : initargs.length;
    if (count != parameterTypes.length) {
      throw new IllegalArgumentException("wrong number of arguments");
    }
    return (T) sun.reflect.NativeConstructorAccessorImpl.newInstance0(this, initargs);
  }
}
