/**
 * Arguments and -D properties: the arguments as given (empty, blanks, equals signs), properties
 * defined on the command line, overridden, with empty values and '=' in the value, set and
 * cleared at run time, and the standard properties whose values do not depend on the machine.
 */
public class Props {
  public static void main(String[] args) {
    System.out.println(args.length + " arguments");
    for (int i = 0; i < args.length; i++) {
      System.out.println("  [" + i + "] <" + args[i] + "> " + args[i].length());
    }
    String[] names = {"corpus.a", "corpus.empty", "corpus.eq", "corpus.twice", "corpus.absent",
        "corpus.blank"};
    for (String name : names) {
      System.out.println(name + " = " + System.getProperty(name) + " / "
          + System.getProperty(name, "fallback"));
    }
    System.out.println(System.setProperty("corpus.a", "changed") + " -> "
        + System.getProperty("corpus.a") + "; cleared " + System.clearProperty("corpus.a")
        + " -> " + System.getProperty("corpus.a"));
    System.out.println(System.getProperty("line.separator").length() + " "
        + System.getProperty("file.separator") + " " + System.getProperty("path.separator") + " "
        + System.getProperty("java.class.path").endsWith("classes"));
    System.out.println(Integer.getInteger("corpus.number") + " " + Integer.getInteger(
        "corpus.absent", 5) + " " + Boolean.getBoolean("corpus.flag") + " "
        + Long.getLong("corpus.number", 0L));
    try {
      System.getProperty("");
    } catch (IllegalArgumentException e) {
      System.out.println("empty key: " + e.getMessage());
    }
    try {
      System.getProperty(null);
    } catch (NullPointerException e) {
      System.out.println("null key: " + e.getMessage());
    }
  }
}
