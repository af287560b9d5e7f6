/**
 * The main class's own static initialiser throws: the launcher reports the
 * ExceptionInInitializerError with the initialiser's exception as its cause, after the lines
 * the initialiser printed, and main never runs.
 */
public class InitSelfFails {
  static int value = compute();

  static int compute() {
    System.out.println("<clinit> runs");
    if (value == 0) {
      throw new IllegalStateException("the initialiser fails");
    }
    return 1;
  }

  public static void main(String[] args) {
    System.out.println("main runs: " + value);
  }
}
