package lib;

public class ViaMid implements IMid {
  static {
    Log.init("lib.ViaMid");
  }
}
