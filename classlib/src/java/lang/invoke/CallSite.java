package java.lang.invoke;

/** The holder of the handle an invokedynamic instruction is linked to. */
public abstract class CallSite {
  MethodHandle target;

  CallSite(MethodHandle target) {
    target.type();
    this.target = target;
  }

  /** A call site of the type whose target, until one is set, throws IllegalStateException. */
  CallSite(MethodType type) {
    this.target = new Uninitialized(type);
  }

  /** The type of the target, the type of the sites linked to this call site. */
  public MethodType type() {
    return target.type();
  }

  /** The current target. */
  public abstract MethodHandle getTarget();

  /** Replaces the target. */
  public abstract void setTarget(MethodHandle newTarget);

  /** A handle of the site's type that calls whatever target the site has when it is called. */
  public abstract MethodHandle dynamicInvoker();

  // Checks that a new target has this site's type.
  void checkTarget(MethodHandle newTarget) {
    MethodType type = type();
    if (!newTarget.type().equals(type)) {
      throw new WrongMethodTypeException(newTarget + " should be of type " + type);
    }
  }

  /** The handle that calls the site's current target. */
  static final class DynamicInvoker extends MethodHandle {
    private final CallSite site;

    DynamicInvoker(CallSite site) {
      super(site.type(), null);
      this.site = site;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      return site.getTarget().invokeBoxed(args);
    }
  }

  /** The target of a call site made without one. */
  private static final class Uninitialized extends MethodHandle {
    Uninitialized(MethodType type) {
      super(type, null);
    }

    @Override
    Object invokeBoxed(Object[] args) {
      throw new IllegalStateException("uninitialized call site");
    }
  }
}
