package lib;

public class Base {
  public String m() {
    return "Base.m";
  }
}
