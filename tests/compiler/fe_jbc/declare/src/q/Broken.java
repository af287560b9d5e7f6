package q;

public class Broken extends Gone {
  public String why() {
    return "missing superclass";
  }
}
