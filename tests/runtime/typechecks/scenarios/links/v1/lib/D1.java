package lib;

public class D1 implements J1, J2 {
  public String c() {
    return "lib.D1";
  }
}
