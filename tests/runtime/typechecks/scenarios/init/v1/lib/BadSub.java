package lib;

public class BadSub extends BadBase {
  static {
    Log.init("lib.BadSub");
  }

  public static String s = "BadSub.s";
}
