package lib;

public class K {
  public static String s() {
    return "lib.K";
  }
}
