package lib;

// Names the gone class only in its field's and method's types.
public class Holder {
  public static Gone g;

  public static String take(Gone g) {
    return "took " + g;
  }
}
