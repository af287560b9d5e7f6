package sun.reflect;

import java.lang.reflect.Constructor;

/** Enters the kernel's reflective constructor call. */
public final class NativeConstructorAccessorImpl {
  private NativeConstructorAccessorImpl() {}

  /**
   * Makes a new instance of c's class and runs c on it with args; the kernel converts the
   * arguments and wraps an exception the constructor throws in InvocationTargetException.
   */
  public static native Object newInstance0(Constructor<?> c, Object[] args);
}
