package sun.reflect.generics;

import java.lang.reflect.ParameterizedType;
import java.lang.reflect.Type;
import java.util.Arrays;
import java.util.Objects;

/** A parameterized type read from a generic signature. */
public final class ParameterizedTypeOf implements ParameterizedType {
  private final Class<?> rawType;
  private final Type ownerType;
  private final Type[] arguments;

  /** With a null owner, the raw type's declaring class (if any) is the owner. */
  public ParameterizedTypeOf(Class<?> rawType, Type ownerType, Type[] arguments) {
    this.rawType = rawType;
    this.ownerType = ownerType != null ? ownerType : rawType.getDeclaringClass();
    this.arguments = arguments;
  }

  @Override
  public Type[] getActualTypeArguments() {
    return arguments.clone();
  }

  @Override
  public Type getRawType() {
    return rawType;
  }

  @Override
  public Type getOwnerType() {
    return ownerType;
  }

  @Override
  public boolean equals(Object o) {
    if (!(o instanceof ParameterizedType)) {
      return false;
    }
    ParameterizedType other = (ParameterizedType) o;
    return rawType.equals(other.getRawType()) && Objects.equals(ownerType, other.getOwnerType())
        && Arrays.equals(arguments, other.getActualTypeArguments());
  }

  @Override
  public int hashCode() {
    return Arrays.hashCode(arguments) ^ Objects.hashCode(ownerType) ^ rawType.hashCode();
  }

  /**
   * The owner's type name, '$' and this type's part of the binary name, then the arguments;
   * a top-level type by its name.
   */
  @Override
  public String toString() {
    StringBuilder sb = new StringBuilder();
    if (ownerType == null) {
      sb.append(rawType.getName());
    } else {
      sb.append(ownerType.getTypeName()).append('$');
      if (ownerType instanceof ParameterizedTypeOf) {
        String outer = ((ParameterizedTypeOf) ownerType).rawType.getName() + "$";
        String name = rawType.getName();
        sb.append(name.startsWith(outer) ? name.substring(outer.length()) : name);
      } else {
        sb.append(rawType.getSimpleName());
      }
    }
    if (arguments.length > 0) {
      sb.append('<');
      for (int i = 0; i < arguments.length; i++) {
        if (i > 0) {
          sb.append(", ");
        }
        sb.append(arguments[i].getTypeName());
      }
      sb.append('>');
    }
    return sb.toString();
  }
}
