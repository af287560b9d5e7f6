package q;

// An invokedynamic call site (a lambda's factory).
public class Lambda {
  static Runnable make() {
    return () -> {};
  }
}
