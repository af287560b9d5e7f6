package lib;

// Initialisers report themselves through here; Log has no initialiser of its
// own, so its use prints nothing else.
public class Log {
  public static String init(String name) {
    System.out.println("init " + name);
    return name;
  }

  public static int fail(String name) {
    System.out.println("init " + name + " fails");
    throw new IllegalStateException(name);
  }
}
