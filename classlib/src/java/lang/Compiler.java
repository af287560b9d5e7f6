package java.lang;

/**
 * Requests to a compiler of Java code. This virtual machine compiles classes when it needs
 * them and takes no requests: they do nothing, and compileClass and compileClasses answer
 * false.
 */
public final class Compiler {
  private Compiler() {}

  private static native void initialize();

  private static native void registerNatives();

  static {
    registerNatives();
  }

  public static native boolean compileClass(Class<?> clazz);

  public static native boolean compileClasses(String string);

  public static native Object command(Object any);

  public static native void enable();

  public static native void disable();
}
