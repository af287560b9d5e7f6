package lib;

// Each member changed so that the driver's use of it fails to link.
public class A {
  public static String f = "lib.A";
  public static final String g = new String("lib.A");
  public static final String h = new String("lib.A");
  private String p = "lib.A";

  public String sm() {
    return "lib.A";
  }

  String pk() {
    return "lib.A";
  }

  protected String pr() {
    return "lib.A";
  }
}
