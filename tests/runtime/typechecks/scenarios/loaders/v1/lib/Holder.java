package lib;

// Always the application loader's: its members name Box as that loader sees it.
public class Holder {
  public static Box box = new Box();
  public static String name = "Holder.name";

  public static Box get() {
    return box;
  }

  public static String take(Box b) {
    return "took " + (b == null);
  }
}
