package lib;

public class ByGet {
  static {
    Log.init("lib.ByGet");
  }

  public static String f = "ByGet.f";
  public static final int CONST = 7;
  public static final String NAME = "ByGet";

  public static String call() {
    return "ByGet.call";
  }
}
