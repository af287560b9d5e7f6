package java.lang.reflect;

/** A wildcard type argument: ?, ? extends T or ? super T. */
public interface WildcardType extends Type {
  /** The upper bounds; Object alone for ? and ? super T. */
  Type[] getUpperBounds();

  /** The lower bounds; empty unless ? super T. */
  Type[] getLowerBounds();
}
