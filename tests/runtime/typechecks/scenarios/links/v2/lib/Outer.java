package lib;

// No longer lists Forged among its inner classes; Forged (v1) still names
// Outer as its outer class.
public class Outer {
  private String secret = "lib.Outer";

  public static class Inner {
    public String peek(Outer o) {
      return o.secret;
    }
  }
}
