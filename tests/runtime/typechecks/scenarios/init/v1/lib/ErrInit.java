package lib;

// Its initialiser ends with an Error, which is not wrapped.
public class ErrInit {
  static {
    Log.init("lib.ErrInit");
    if (Log.class != null) {
      throw new InitError("ErrInit");
    }
  }

  public static String s = "ErrInit.s";
}
