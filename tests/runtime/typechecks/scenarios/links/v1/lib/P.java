package lib;

public class P {
  public String m() {
    return "lib.P";
  }
}
