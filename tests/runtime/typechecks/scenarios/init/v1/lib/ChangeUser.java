package lib;

public class ChangeUser implements IChange {
  static {
    Log.init("lib.ChangeUser");
  }
}
