package lib;

// Used only on a path the driver takes late.
public class Late {
  static {
    System.out.println("init lib.Late");
  }

  public static String hello() {
    return "Late.hello";
  }

  public static void boom() {
    throw new LateException("from Late");
  }
}
