package p;

import java.lang.invoke.MethodHandle;

// Calls of each signature-polymorphic name of MethodHandle, of an ordinary
// method of it, of a same-named method of another class and of an array's
// clone.
public class Handles {
  static Object invokeExact(Object x) {
    return x;
  }

  static Object run(MethodHandle h, int[] a) throws Throwable {
    Object r = h.invoke(a);
    r = h.invokeExact(r);
    r = h.invokeBasic(r);
    r = MethodHandle.linkToVirtual(r);
    r = MethodHandle.linkToStatic(r);
    r = MethodHandle.linkToSpecial(r);
    r = MethodHandle.linkToInterface(r);
    r = h.bindTo(r);
    r = invokeExact(r);
    return a.clone();
  }
}
