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
