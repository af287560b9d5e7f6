package lib;

// An interface with a default method: initialised before a class that
// implements it.
public interface IDef {
  String F = Log.init("lib.IDef");

  default String d() {
    return "IDef.d";
  }
}
