package java.security;

/** The protection domains of a stack of callers; this library grants every permission. */
public final class AccessControlContext {
  private final ProtectionDomain[] context;

  /** Whether the stack ended at a privileged action (set by the kernel's stack inspection). */
  private boolean isPrivileged;

  /** The context given to the privileged action that ended the stack, or null. */
  private AccessControlContext privilegedContext;

  public AccessControlContext(ProtectionDomain[] context) {
    this.context = context == null ? null : context.clone();
  }

  AccessControlContext(ProtectionDomain[] context, boolean isPrivileged) {
    this.context = context;
    this.isPrivileged = isPrivileged;
  }

  ProtectionDomain[] domains() {
    return context;
  }

  boolean isPrivileged() {
    return isPrivileged;
  }

  AccessControlContext getPrivilegedContext() {
    return privilegedContext;
  }
}
