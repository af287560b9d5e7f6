package lib;

public class Mid extends Top {
  static {
    Log.init("lib.Mid");
  }

  // v2 removes it: the driver's Mid.moved then finds Top's.
  public static String moved = "Mid.moved";
}
