package lib;

public interface I1 {
  default String d() {
    return "lib.I1";
  }
}
