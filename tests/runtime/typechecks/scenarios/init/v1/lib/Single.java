package lib;

// Its instance is made before the field the constructor reads is set.
public class Single {
  public static final Single INSTANCE = new Single();
  public static String name = "set";
  public final String seen;

  Single() {
    seen = String.valueOf(name);
  }

  public static String now() {
    return INSTANCE.seen + "/" + name;
  }
}
