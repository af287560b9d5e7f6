package lib;

public class Mid extends Top {
  static {
    Log.init("lib.Mid");
  }
}
