package lib;

public class Bottom extends Mid {
  static {
    Log.init("lib.Bottom");
  }

  public String who() {
    return "Bottom";
  }
}
