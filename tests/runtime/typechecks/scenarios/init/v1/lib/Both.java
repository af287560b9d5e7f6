package lib;

public class Both implements ITop2 {
  static {
    Log.init("lib.Both");
  }
}
