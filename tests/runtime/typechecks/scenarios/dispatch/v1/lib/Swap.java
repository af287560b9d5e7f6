package lib;

// v2 no longer implements IS, though it keeps m.
public class Swap implements IS {
  public String m() {
    return "Swap.m";
  }
}
