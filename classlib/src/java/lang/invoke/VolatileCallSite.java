package java.lang.invoke;

/** A call site whose target may be replaced, the replacement seen at once by every thread. */
public class VolatileCallSite extends CallSite {
  /** A site of the type whose target throws IllegalStateException until one is set. */
  public VolatileCallSite(MethodType type) {
    super(type);
  }

  /** A site whose first target is the handle. */
  public VolatileCallSite(MethodHandle target) {
    super(target);
  }

  @Override
  public final MethodHandle getTarget() {
    synchronized (this) {
      return target;
    }
  }

  @Override
  public void setTarget(MethodHandle newTarget) {
    checkTarget(newTarget);
    synchronized (this) {
      target = newTarget;
    }
  }

  @Override
  public final MethodHandle dynamicInvoker() {
    return new DynamicInvoker(this);
  }
}
