package p;

// The first version, which Linker is compiled against.
public class Gone {
  static int field;
  static int becomesFinal;

  static void method() {}

  static void becomesInstance() {}

  static void becomesPrivate() {}
}
