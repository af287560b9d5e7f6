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

  /** Whether the field holds a constant of an enum type (its declaration in the enum). */
  public boolean isEnumConstant() {
    return (modifiers & Modifier.ENUM) != 0;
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

  private transient FieldAccessor accessor;
  private transient FieldAccessor overrideAccessor;

  /** The accessor for the current override flag, made on first use. */
  private FieldAccessor accessor() {
    if (override) {
      FieldAccessor a = overrideAccessor;
      if (a == null) {
        a = new FieldAccessor(this, true);
        overrideAccessor = a;
      }
      return a;
    }
    FieldAccessor a = accessor;
    if (a == null) {
      a = new FieldAccessor(this, false);
      accessor = a;
    }
    return a;
  }

  private void checkAccess(Class<?> caller) throws IllegalAccessException {
    checkAccess(caller, clazz, modifiers, Modifier.fieldModifiers());
  }

  public Object get(Object obj) throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    return accessor().get(obj);
  }

  public boolean getBoolean(Object obj) throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    return accessor().getBoolean(obj);
  }

  public byte getByte(Object obj) throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    return (byte) accessor().getIntegral(obj, FieldAccessor.BYTE);
  }

  public short getShort(Object obj) throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    return (short) accessor().getIntegral(obj, FieldAccessor.SHORT);
  }

  public char getChar(Object obj) throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    return (char) accessor().getIntegral(obj, FieldAccessor.CHAR);
  }

  public int getInt(Object obj) throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    return (int) accessor().getIntegral(obj, FieldAccessor.INT);
  }

  public long getLong(Object obj) throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    return accessor().getIntegral(obj, FieldAccessor.LONG);
  }

  public float getFloat(Object obj) throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    return accessor().getFloat(obj);
  }

  public double getDouble(Object obj) throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    return accessor().getDouble(obj);
  }

  public void set(Object obj, Object value)
      throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    accessor().set(obj, value);
  }

  public void setBoolean(Object obj, boolean value)
      throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    accessor().setBoolean(obj, value);
  }

  public void setByte(Object obj, byte value)
      throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    accessor().setIntegral(obj, FieldAccessor.BYTE, value, Byte.toString(value));
  }

  public void setShort(Object obj, short value)
      throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    accessor().setIntegral(obj, FieldAccessor.SHORT, value, Short.toString(value));
  }

  public void setChar(Object obj, char value)
      throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    accessor().setIntegral(obj, FieldAccessor.CHAR, value, Character.toString(value));
  }

  public void setInt(Object obj, int value)
      throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    accessor().setIntegral(obj, FieldAccessor.INT, value, Integer.toString(value));
  }

  public void setLong(Object obj, long value)
      throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    accessor().setIntegral(obj, FieldAccessor.LONG, value, Long.toString(value));
  }

  public void setFloat(Object obj, float value)
      throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    accessor().setFloat(obj, value);
  }

  public void setDouble(Object obj, double value)
      throws IllegalArgumentException, IllegalAccessException {
    if (!override) {
      checkAccess(sun.reflect.Reflection.getCallerClass());
    }
    accessor().setDouble(obj, value);
  }
}
