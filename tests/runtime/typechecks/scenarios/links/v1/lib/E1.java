package lib;

public class E1 extends D1 {
  public String callSuper() {
    return super.c();
  }
}
