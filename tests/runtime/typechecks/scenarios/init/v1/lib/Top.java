package lib;

public class Top {
  static {
    Log.init("lib.Top");
  }

  public static String top = "Top.top";
  public static String moved = "Top.moved";

  public static String topCall() {
    return "Top.topCall";
  }
}
