package app;

// Super calls (invokespecial) into another package's class, whose loaded
// version narrows the methods' access.
public class SuperCalls extends lib.Narrow {
  String callPackage() {
    return super.toPackage();
  }

  String callProtected() {
    return super.toProtected();
  }

  String callPrivate() {
    return super.toPrivate();
  }
}
