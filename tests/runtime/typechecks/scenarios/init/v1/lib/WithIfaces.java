package lib;

public class WithIfaces implements IPlain, IDef {
  static {
    Log.init("lib.WithIfaces");
  }
}
