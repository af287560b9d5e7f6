package lib;

public interface IDeep {
  String F = Log.init("lib.IDeep");

  default String deep() {
    return "IDeep.deep";
  }
}
