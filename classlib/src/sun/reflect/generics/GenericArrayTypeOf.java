package sun.reflect.generics;

import java.lang.reflect.GenericArrayType;
import java.lang.reflect.Type;

/** An array of a parameterized type or a type variable. */
public final class GenericArrayTypeOf implements GenericArrayType {
  private final Type component;

  public GenericArrayTypeOf(Type component) {
    this.component = component;
  }

  @Override
  public Type getGenericComponentType() {
    return component;
  }

  @Override
  public boolean equals(Object o) {
    return o instanceof GenericArrayType
        && component.equals(((GenericArrayType) o).getGenericComponentType());
  }

  @Override
  public int hashCode() {
    return component.hashCode();
  }

  @Override
  public String toString() {
    return component.getTypeName() + "[]";
  }
}
