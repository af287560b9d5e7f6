package sun.reflect;

import java.lang.reflect.Method;

/** Enters the kernel's reflective method call. */
public final class NativeMethodAccessorImpl {
  private NativeMethodAccessorImpl() {}

  /**
   * Calls m on obj with args; the kernel converts the arguments and result and wraps an
   * exception the method throws in InvocationTargetException.
   */
  public static native Object invoke0(Method m, Object obj, Object[] args);
}
