package lib;

// Deleted after compilation (gone.txt).
public class Gone {
  public static String f = "Gone.f";

  public static String sm() {
    return "Gone.sm";
  }
}
