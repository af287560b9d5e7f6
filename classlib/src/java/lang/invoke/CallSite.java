package java.lang.invoke;

/** The holder of the handle an invokedynamic instruction is linked to. */
public abstract class CallSite {
  MethodHandle target;

  CallSite(MethodHandle target) {
    target.type();
    this.target = target;
  }

  /** The type of the target, the type of the sites linked to this call site. */
  public MethodType type() {
    return target.type();
  }

  /** The current target. */
  public abstract MethodHandle getTarget();

  /** Replaces the target. */
  public abstract void setTarget(MethodHandle newTarget);
}
