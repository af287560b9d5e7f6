package lib;

public class CS extends P implements IS {
  public String m() {
    return "lib.CS";
  }

  public String callSuper() {
    return IS.super.m();
  }
}
