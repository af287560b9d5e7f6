package lib;

public class BadIfaceUser implements IBad {
  static {
    Log.init("lib.BadIfaceUser");
  }

  public static String s = "BadIfaceUser.s";
}
