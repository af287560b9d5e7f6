package lib;

// v2 gives it a default method.
public interface IChange {
  String F = Log.init("lib.IChange");
}
