package java.lang.invoke;

// A stand-in with the names of the signature-polymorphic methods (plain
// varargs here, so that calls compile against the stand-in boot set) and one
// ordinary method.
public abstract class MethodHandle {
  public final native Object invoke(Object... args) throws Throwable;

  public final native Object invokeExact(Object... args) throws Throwable;

  public final native Object invokeBasic(Object... args) throws Throwable;

  public static native Object linkToVirtual(Object... args) throws Throwable;

  public static native Object linkToStatic(Object... args) throws Throwable;

  public static native Object linkToSpecial(Object... args) throws Throwable;

  public static native Object linkToInterface(Object... args) throws Throwable;

  public native MethodHandle bindTo(Object x);
}
