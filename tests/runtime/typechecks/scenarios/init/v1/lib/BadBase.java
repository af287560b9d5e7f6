package lib;

public class BadBase {
  public static int v = Log.fail("lib.BadBase");
}
