import java.io.Console;

/**
 * Console in a terminal: a password read without echo, then a line read with echo back on.
 * Without a terminal System.console() is null.
 */
public class ConsoleSession {
  public static void main(String[] args) {
    Console c = System.console();
    if (c == null) {
      System.out.println("no console");
      return;
    }
    char[] p = c.readPassword("pw%s: ", "?");
    String l = c.readLine("line: ");
    c.printf("got %d chars, line %s%n", p.length, l);
    c.writer().println("writer ok");
    c.flush();
  }
}
