package java.lang.reflect;

/** What methods and constructors share. */
public abstract class Executable extends AccessibleObject implements Member {
  Executable() {}

  @Override
  public abstract Class<?> getDeclaringClass();

  @Override
  public abstract String getName();

  @Override
  public abstract int getModifiers();

  public abstract Class<?>[] getParameterTypes();

  public int getParameterCount() {
    return getParameterTypes().length;
  }

  public abstract Class<?>[] getExceptionTypes();

  public boolean isVarArgs() {
    return (getModifiers() & Modifier.VARARGS) != 0;
  }

  @Override
  public boolean isSynthetic() {
    return (getModifiers() & Modifier.SYNTHETIC) != 0;
  }

  /** The Java-language name of a type: arrays as the element name followed by "[]"s. */
  static String typeName(Class<?> type) {
    int dimensions = 0;
    while (type.isArray()) {
      dimensions++;
      type = type.getComponentType();
    }
    StringBuilder sb = new StringBuilder(type.getName());
    for (int i = 0; i < dimensions; i++) {
      sb.append("[]");
    }
    return sb.toString();
  }

  String describe(int modifierMask, Class<?> returnType, String name) {
    StringBuilder sb = new StringBuilder();
    String mods = Modifier.toString(getModifiers() & modifierMask);
    if (!mods.isEmpty()) {
      sb.append(mods).append(' ');
    }
    if (returnType != null) {
      sb.append(typeName(returnType)).append(' ');
    }
    sb.append(name).append('(');
    Class<?>[] params = getParameterTypes();
    for (int i = 0; i < params.length; i++) {
      if (i > 0) {
        sb.append(',');
      }
      sb.append(typeName(params[i]));
    }
    sb.append(')');
    Class<?>[] exceptions = getExceptionTypes();
    if (exceptions.length > 0) {
      sb.append(" throws ");
      for (int i = 0; i < exceptions.length; i++) {
        if (i > 0) {
          sb.append(',');
        }
        sb.append(exceptions[i].getName());
      }
    }
    return sb.toString();
  }
}
