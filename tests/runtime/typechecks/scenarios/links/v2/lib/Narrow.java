package lib;

// A subclass in another package may no longer call toPackage or toPrivate,
// not even through super; toProtected stays reachable from a subclass.
public class Narrow {
  String toPackage() {
    return "lib.Narrow";
  }

  protected String toProtected() {
    return "lib.Narrow";
  }

  private String toPrivate() {
    return "lib.Narrow";
  }
}
