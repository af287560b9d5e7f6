package lib;

public interface J1 {
  default String c() {
    return "lib.J1";
  }
}
