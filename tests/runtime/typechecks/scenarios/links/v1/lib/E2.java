package lib;

public class E2 extends D2 {
  public String a() {
    return "lib.E2";
  }

  public String callSuper() {
    return super.a();
  }
}
