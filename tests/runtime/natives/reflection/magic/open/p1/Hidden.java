package p1;

/** The public form that the callers are compiled against. */
public class Hidden {
  public static int value() {
    return 42;
  }
}
