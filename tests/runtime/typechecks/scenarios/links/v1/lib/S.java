package lib;

public class S {
  public static String x = "lib.S";
}
