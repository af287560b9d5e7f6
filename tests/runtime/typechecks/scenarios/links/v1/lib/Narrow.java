package lib;

// Public methods that v2 narrows: to package access, protected and private.
public class Narrow {
  public String toPackage() {
    return "lib.Narrow";
  }

  public String toProtected() {
    return "lib.Narrow";
  }

  public String toPrivate() {
    return "lib.Narrow";
  }
}
