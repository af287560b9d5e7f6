package lib;

// Declares no default itself; its superinterface does.
public interface IMid extends IDeep {
  String G = Log.init("lib.IMid");

  static String s() {
    return "IMid.s";
  }
}
