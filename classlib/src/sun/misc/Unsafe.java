package sun.misc;

import sun.reflect.Reflection;

/** Operations for the class library's own use. Only what the library needs is offered. */
public final class Unsafe {
  private static final Unsafe theUnsafe = new Unsafe();

  private Unsafe() {}

  /** The single instance, for classes of the boot loader only. */
  public static Unsafe getUnsafe() {
    Class<?> caller = Reflection.getCallerClass();
    if (caller.getClassLoader() != null) {
      throw new SecurityException("Unsafe");
    }
    return theUnsafe;
  }

  /**
   * Defines a class from its bytes in the loader of {@code hostClass}, with its host's access;
   * the class is not registered with its loader, so no name finds it. Patches are not supported
   * and must be null.
   */
  public Class<?> defineAnonymousClass(Class<?> hostClass, byte[] data, Object[] cpPatches) {
    if (hostClass == null || data == null) {
      throw new NullPointerException();
    }
    if (cpPatches != null) {
      throw new IllegalArgumentException("constant-pool patches are not supported");
    }
    return defineAnonymousClass0(hostClass, data);
  }

  private native Class<?> defineAnonymousClass0(Class<?> hostClass, byte[] data);
}
