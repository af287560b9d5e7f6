package p;

// References that no longer link: the second version of Gone lacks the
// field and the method, turns a static method into an instance method and
// makes a field final.
public class Linker {
  public static int field() {
    return Gone.field;
  }

  public static void method() {
    Gone.method();
  }

  public static void nowInstance() {
    Gone.becomesInstance();
  }

  public static void putFinal() {
    Gone.becomesFinal = 2;
  }
}
