package java.lang;

/** The wrapper of a boolean value. */
public final class Boolean implements java.io.Serializable, Comparable<Boolean> {
  public static final Boolean TRUE = new Boolean(true);
  public static final Boolean FALSE = new Boolean(false);

  @SuppressWarnings("unchecked")
  public static final Class<Boolean> TYPE = (Class<Boolean>) Class.getPrimitiveClass("boolean");

  private final boolean value;

  public Boolean(boolean value) {
    this.value = value;
  }

  public Boolean(String s) {
    this(parseBoolean(s));
  }

  public static boolean parseBoolean(String s) {
    return s != null && s.equalsIgnoreCase("true");
  }

  public boolean booleanValue() {
    return value;
  }

  public static Boolean valueOf(boolean b) {
    return b ? TRUE : FALSE;
  }

  public static Boolean valueOf(String s) {
    return parseBoolean(s) ? TRUE : FALSE;
  }

  public static String toString(boolean b) {
    return b ? "true" : "false";
  }

  @Override
  public String toString() {
    return value ? "true" : "false";
  }

  @Override
  public int hashCode() {
    return hashCode(value);
  }

  public static int hashCode(boolean value) {
    return value ? 1231 : 1237;
  }

  @Override
  public boolean equals(Object obj) {
    return obj instanceof Boolean && value == ((Boolean) obj).value;
  }

  public static boolean getBoolean(String name) {
    try {
      return parseBoolean(System.getProperty(name));
    } catch (IllegalArgumentException | NullPointerException e) {
      return false;
    }
  }

  @Override
  public int compareTo(Boolean b) {
    return compare(value, b.value);
  }

  public static int compare(boolean x, boolean y) {
    return x == y ? 0 : (x ? 1 : -1);
  }

  public static boolean logicalAnd(boolean a, boolean b) {
    return a && b;
  }

  public static boolean logicalOr(boolean a, boolean b) {
    return a || b;
  }

  public static boolean logicalXor(boolean a, boolean b) {
    return a ^ b;
  }
}
