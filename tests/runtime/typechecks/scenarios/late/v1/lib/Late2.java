package lib;

// Arrays of it are made before it is initialised.
public class Late2 {
  static {
    System.out.println("init lib.Late2");
  }

  public static String value() {
    return "Late2.value";
  }
}
