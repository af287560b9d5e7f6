package lib;

public interface IBadDeep {
  int V = Log.fail("lib.IBadDeep");

  default String d() {
    return "IBadDeep.d";
  }
}
