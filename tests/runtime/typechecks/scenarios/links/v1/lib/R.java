package lib;

public class R extends Q {
  public String callSuper() {
    return super.m();
  }
}
