package lib;

public class ByPut {
  static {
    Log.init("lib.ByPut");
  }

  public static String f = "ByPut.f";
  public static final int CONST = 7;
  public static final String NAME = "ByPut";

  public static String call() {
    return "ByPut.call";
  }
}
