package lib;

// Has a default method and so does its superinterface: the superinterface
// is initialised first.
public interface ITop2 extends IDeep2 {
  String G = Log.init("lib.ITop2");

  default String top2() {
    return "ITop2.top2";
  }
}
