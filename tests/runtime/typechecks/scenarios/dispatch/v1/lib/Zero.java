package lib;

public class Zero implements IZero {
  public String toString() {
    return "Zero";
  }
}
