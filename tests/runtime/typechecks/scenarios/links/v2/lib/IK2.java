package lib;

public class IK2 {
  public static String s2() {
    return "lib.IK2";
  }
}
