package lib;

public interface IDeep2 {
  String F = Log.init("lib.IDeep2");

  default String deep2() {
    return "IDeep2.deep2";
  }
}
