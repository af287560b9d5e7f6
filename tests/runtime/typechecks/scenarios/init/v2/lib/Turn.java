package lib;

public class Turn {
  static {
    Log.init("lib.Turn");
  }

  public static final int K = Integer.parseInt("2");
}
