package lib;

public interface K {
  static String s() {
    return "lib.K";
  }
}
