package sun.reflect.generics;

import java.lang.reflect.GenericDeclaration;
import java.lang.reflect.Type;
import java.lang.reflect.TypeVariable;

/**
 * A type variable declared by a class, method or constructor. Its bounds are read from their
 * signature text on first use, so a bound may name the variable itself (T extends
 * Comparable&lt;T&gt;).
 */
public final class TypeVariableOf<D extends GenericDeclaration> implements TypeVariable<D> {
  private final D declaration;
  private final String name;
  private final String[] boundSignatures;
  private Type[] bounds;

  TypeVariableOf(D declaration, String name, String[] boundSignatures) {
    this.declaration = declaration;
    this.name = name;
    this.boundSignatures = boundSignatures;
  }

  @Override
  public Type[] getBounds() {
    Type[] b = bounds;
    if (b == null) {
      if (boundSignatures.length == 0) {
        b = new Type[] {Object.class};
      } else {
        b = new Type[boundSignatures.length];
        for (int i = 0; i < b.length; i++) {
          b[i] = new GenericSignatures(boundSignatures[i], declaration).fieldType();
        }
      }
      bounds = b;
    }
    return b.clone();
  }

  @Override
  public D getGenericDeclaration() {
    return declaration;
  }

  @Override
  public String getName() {
    return name;
  }

  @Override
  public boolean equals(Object o) {
    if (!(o instanceof TypeVariable)) {
      return false;
    }
    TypeVariable<?> other = (TypeVariable<?>) o;
    return name.equals(other.getName()) && declaration.equals(other.getGenericDeclaration());
  }

  @Override
  public int hashCode() {
    return declaration.hashCode() ^ name.hashCode();
  }

  @Override
  public String toString() {
    return name;
  }
}
