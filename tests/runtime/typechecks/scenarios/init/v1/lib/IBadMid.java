package lib;

// No default method of its own: a class's failure through its
// superinterface leaves it usable.
public interface IBadMid extends IBadDeep {
  String G = Log.init("lib.IBadMid");

  static String s() {
    return "IBadMid.s " + G;
  }
}
