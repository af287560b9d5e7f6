package lib;

public class A {
  public static String sf = "lib.A";
  public String f = "lib.A";
  public static String g = "lib.A";
  public String h = "lib.A";
  public String p = "lib.A";

  public static String sm() {
    return "lib.A";
  }

  public String pk() {
    return "lib.A";
  }

  public String pr() {
    return "lib.A";
  }

  public String gone() {
    return "lib.A";
  }
}
