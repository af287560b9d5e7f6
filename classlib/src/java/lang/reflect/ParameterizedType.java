package java.lang.reflect;

/** A class or interface type with type arguments, such as List&lt;String&gt;. */
public interface ParameterizedType extends Type {
  Type[] getActualTypeArguments();

  Type getRawType();

  /** The type this one is a member of, or null for a top-level type. */
  Type getOwnerType();
}
