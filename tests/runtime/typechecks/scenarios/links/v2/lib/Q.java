package lib;

// Inserts an override between R and P.
public class Q extends P {
  public String m() {
    return "lib.Q";
  }
}
