package lib;

public interface IK2 {
  static String s2() {
    return "lib.IK2";
  }
}
