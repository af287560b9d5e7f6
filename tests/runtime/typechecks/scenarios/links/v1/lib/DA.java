package lib;

public class DA extends CA {
  public String m() {
    return "lib.DA";
  }
}
