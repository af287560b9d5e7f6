package q;

import java.io.Serializable;

// invokedynamic call sites: a lambda's factory, two uses of one
// InvokeDynamic entry (identical method references), and a serializable
// lambda with a marker interface (altMetafactory's Integer arguments).
public class Lambda {
  static Runnable make() {
    return () -> {};
  }

  static void m() {}

  static Runnable[] twice() {
    Runnable r1 = Lambda::m, r2 = Lambda::m;
    return new Runnable[] {r1, r2};
  }

  interface Marker {}

  static Runnable serial(int k) {
    return (Runnable & Serializable & Marker) () -> System.out.println(k);
  }
}
