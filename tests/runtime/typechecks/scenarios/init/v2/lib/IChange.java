package lib;

public interface IChange {
  String F = Log.init("lib.IChange");

  default String added() {
    return "IChange.added";
  }
}
