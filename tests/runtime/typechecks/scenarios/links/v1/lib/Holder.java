package lib;

public class Holder {
  public static Box box;

  public static Box get() {
    return box;
  }
}
