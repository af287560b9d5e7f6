package lib;

// A second default c() beside J1's: D1 (v2) inherits both.
public interface J2 {
  default String c() {
    return "lib.J2";
  }
}
