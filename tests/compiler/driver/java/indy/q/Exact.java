package q;

import java.lang.invoke.MethodHandle;

// A signature-polymorphic call of invokeExact.
public class Exact {
  static Object call(MethodHandle h) throws Throwable {
    return (Object) h.invokeExact((Object) "x");
  }
}
