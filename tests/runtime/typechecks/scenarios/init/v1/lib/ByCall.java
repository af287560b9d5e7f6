package lib;

public class ByCall {
  static {
    Log.init("lib.ByCall");
  }

  public static String f = "ByCall.f";
  public static final int CONST = 7;
  public static final String NAME = "ByCall";

  public static String call() {
    return "ByCall.call";
  }
}
