package lib;

public class Swap {
  public String m() {
    return "Swap.m";
  }
}
