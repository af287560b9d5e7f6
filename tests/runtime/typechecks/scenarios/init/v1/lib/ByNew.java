package lib;

public class ByNew {
  static {
    Log.init("lib.ByNew");
  }

  public static String f = "ByNew.f";
  public static final int CONST = 7;
  public static final String NAME = "ByNew";

  public static String call() {
    return "ByNew.call";
  }
}
