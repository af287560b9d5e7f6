package lib;

public class Bad {
  public static int v = Log.fail("lib.Bad");
  public static final String NAME = "Bad";

  public static String call() {
    return "Bad.call";
  }
}
