package java.lang.reflect;

/** A type variable such as T, with its bounds and the declaration that introduces it. */
public interface TypeVariable<D extends GenericDeclaration> extends Type {
  /** The upper bounds; Object alone when none was written. */
  Type[] getBounds();

  D getGenericDeclaration();

  String getName();
}
