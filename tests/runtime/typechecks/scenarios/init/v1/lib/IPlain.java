package lib;

// No default method: implementing classes leave it uninitialised.
public interface IPlain {
  String F = Log.init("lib.IPlain");
  int CONST = 3;
}
