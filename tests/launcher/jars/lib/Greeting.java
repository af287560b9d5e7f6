package lib;

/** A class of the jar named by the application jar's Class-Path. */
public class Greeting {
  public static String text() {
    return "greeting from the Class-Path jar";
  }
}
