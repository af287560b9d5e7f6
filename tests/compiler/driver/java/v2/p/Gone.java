package p;

// The second version, which the request is served: Linker's references to
// it no longer link.
public class Gone {
  static final int becomesFinal = 1;

  void becomesInstance() {}

  private static void becomesPrivate() {}
}
