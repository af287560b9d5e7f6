package java.security;

/** The protection domains of a stack of callers; this library grants every permission. */
public final class AccessControlContext {
  private final ProtectionDomain[] context;

  public AccessControlContext(ProtectionDomain[] context) {
    this.context = context == null ? null : context.clone();
  }

  ProtectionDomain[] domains() {
    return context;
  }
}
