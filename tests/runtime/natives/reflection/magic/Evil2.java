/** Extends the impostor and reads a package-private class of another package. */
public class Evil2 extends sun.reflect.MagicAccessorImpl {
  public static String read() {
    return "read " + p1.Hidden.value() + " 7";
  }
}
