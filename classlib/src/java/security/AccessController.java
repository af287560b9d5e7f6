package java.security;

/**
 * Runs actions with the privileges of their caller's domain and captures the access-control
 * context of the stack. The kernel runs each action between a pushed and a popped privileged
 * record; a checked exception of the action arrives wrapped in PrivilegedActionException.
 * This library grants every permission.
 */
public final class AccessController {
  private AccessController() {}

  public static native <T> T doPrivileged(PrivilegedAction<T> action);

  public static native <T> T doPrivileged(PrivilegedAction<T> action,
      AccessControlContext context);

  public static native <T> T doPrivileged(PrivilegedExceptionAction<T> action)
      throws PrivilegedActionException;

  public static native <T> T doPrivileged(PrivilegedExceptionAction<T> action,
      AccessControlContext context) throws PrivilegedActionException;

  private static native AccessControlContext getStackAccessControlContext();

  static native AccessControlContext getInheritedAccessControlContext();

  /** The context of the current stack (an empty one when the kernel reports none). */
  public static AccessControlContext getContext() {
    AccessControlContext acc = getStackAccessControlContext();
    return acc != null ? acc : new AccessControlContext(new ProtectionDomain[0]);
  }
}
