package lib;

public interface IBad {
  int V = Log.fail("lib.IBad");

  default String d() {
    return "IBad.d";
  }
}
