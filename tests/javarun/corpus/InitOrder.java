/**
 * Static initialisation order: superclass before subclass, constants without initialisation,
 * interfaces only when their own fields are read, a cycle seen half-initialised, and a failing
 * initialiser: ExceptionInInitializerError once, NoClassDefFoundError afterwards.
 */
public class InitOrder {
  static final StringBuilder log = new StringBuilder();

  static String note(String s) {
    log.append(s).append(' ');
    return s;
  }

  static class Parent {
    static String p = note("Parent");
    static final int CONSTANT = 42;

    static void touch() {}
  }

  static class Child extends Parent implements Marked {
    static String c = note("Child");
  }

  interface Marked {
    String M = note("Marked");
  }

  static class CycleA {
    static int a = note("CycleA") != null ? CycleB.b + 1 : 0;
  }

  static class CycleB {
    static int b = note("CycleB") != null ? CycleA.a + 10 : 0;
  }

  static class Fails {
    static int value = compute();

    static int compute() {
      note("Fails");
      throw new IllegalStateException("no value");
    }
  }

  static class FailsWithError {
    static {
      note("FailsWithError");
      if (log != null) {
        throw new AssertionError("an error passes unwrapped");
      }
    }

    static int value = 1;
  }

  public static void main(String[] args) {
    note("main");
    System.out.println(Parent.CONSTANT + " " + log);
    System.out.println(Child.p + " " + log);
    System.out.println(Child.c + " " + log);
    System.out.println(Marked.M + " " + log);
    Parent.touch();
    System.out.println("a=" + CycleA.a + " b=" + CycleB.b + " " + log);
    for (int i = 0; i < 3; i++) {
      try {
        System.out.println(Fails.value);
      } catch (ExceptionInInitializerError e) {
        System.out.println("EIIE cause " + e.getCause());
      } catch (NoClassDefFoundError e) {
        System.out.println("NoClassDefFoundError");
      }
    }
    try {
      System.out.println(FailsWithError.value);
    } catch (AssertionError e) {
      System.out.println("AssertionError " + e.getMessage());
    } catch (NoClassDefFoundError e) {
      System.out.println("NoClassDefFoundError");
    }
    try {
      System.out.println(FailsWithError.value);
    } catch (NoClassDefFoundError e) {
      System.out.println("then NoClassDefFoundError");
    }
    System.out.println(log);
  }
}
