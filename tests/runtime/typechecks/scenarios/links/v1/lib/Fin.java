package lib;

public class Fin {
  public final String f() {
    return "lib.Fin";
  }

  public String g() {
    return "lib.Fin";
  }
}
