package lib;

public interface I2 extends I1 {
  default String d() {
    return "lib.I2";
  }
}
