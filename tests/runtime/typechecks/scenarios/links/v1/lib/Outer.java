package lib;

public class Outer {
  private String secret = "lib.Outer";

  public static class Inner {
    public String peek(Outer o) {
      return o.secret;
    }
  }

  public static class Forged {}
}
