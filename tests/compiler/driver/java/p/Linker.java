package p;

// References that no longer link: the second version of Gone lacks the
// field and the method, turns a static method into an instance method, makes
// a field final and a method private; the second GoneSub keeps the
// constructor only in its superclass.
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

  public static void nowPrivate() {
    Gone.becomesPrivate();
  }

  public static void superConstructor() {
    new GoneSub(1);
  }
}
