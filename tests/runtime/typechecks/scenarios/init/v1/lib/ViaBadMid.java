package lib;

public class ViaBadMid implements IBadMid {
  static {
    Log.init("lib.ViaBadMid");
  }
}
