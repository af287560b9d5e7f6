/** Reads a package-private class of another package without any claim. */
public class Good2 {
  public static String read() {
    return "read " + p1.Hidden.value();
  }
}
