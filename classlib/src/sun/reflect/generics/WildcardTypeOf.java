package sun.reflect.generics;

import java.lang.reflect.Type;
import java.lang.reflect.WildcardType;
import java.util.Arrays;

/** A wildcard type argument read from a generic signature. */
public final class WildcardTypeOf implements WildcardType {
  private static final Type[] NONE = new Type[0];

  private final Type[] upper;
  private final Type[] lower;

  private WildcardTypeOf(Type[] upper, Type[] lower) {
    this.upper = upper;
    this.lower = lower;
  }

  /** ? */
  public static WildcardTypeOf unbounded() {
    return new WildcardTypeOf(new Type[] {Object.class}, NONE);
  }

  /** ? extends bound */
  public static WildcardTypeOf extending(Type bound) {
    return new WildcardTypeOf(new Type[] {bound}, NONE);
  }

  /** ? super bound */
  public static WildcardTypeOf superOf(Type bound) {
    return new WildcardTypeOf(new Type[] {Object.class}, new Type[] {bound});
  }

  @Override
  public Type[] getUpperBounds() {
    return upper.clone();
  }

  @Override
  public Type[] getLowerBounds() {
    return lower.clone();
  }

  @Override
  public boolean equals(Object o) {
    if (!(o instanceof WildcardType)) {
      return false;
    }
    WildcardType other = (WildcardType) o;
    return Arrays.equals(upper, other.getUpperBounds())
        && Arrays.equals(lower, other.getLowerBounds());
  }

  @Override
  public int hashCode() {
    return Arrays.hashCode(upper) ^ Arrays.hashCode(lower);
  }

  @Override
  public String toString() {
    if (lower.length > 0) {
      return "? super " + lower[0].getTypeName();
    }
    if (upper.length == 0 || upper[0] == Object.class) {
      return "?";
    }
    return "? extends " + upper[0].getTypeName();
  }
}
