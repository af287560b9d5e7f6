import pa.Checker;
import pa.sub.Deep;

/**
 * Assertion status per class under -ea, -da, -ea:<package>..., -ea:... (the unnamed package),
 * -ea:<class> and their combinations; with the argument "fail" a failing assertion leaves main.
 */
public class Asserts {
  static boolean enabled() {
    boolean on = false;
    assert on = true;
    return on;
  }

  static class Nested {
    static boolean enabled() {
      boolean on = false;
      assert on = true;
      return on;
    }
  }

  public static void main(String[] args) {
    System.out.println("Asserts " + enabled() + ", Asserts$Nested " + Nested.enabled()
        + ", pa.Checker " + Checker.enabled() + ", pa.sub.Deep " + Deep.enabled());
    if (args.length > 0 && args[0].equals("fail")) {
      int value = args.length;
      assert value > 5 : "value is " + value;
      System.out.println("the assertion passed");
    }
  }
}
