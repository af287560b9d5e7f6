package lib;

public class Obj implements IObj {
  public String toString() {
    return "Obj.toString";
  }
}
