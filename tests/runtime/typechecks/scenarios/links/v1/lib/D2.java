package lib;

public abstract class D2 {
  public String a() {
    return "lib.D2";
  }
}
