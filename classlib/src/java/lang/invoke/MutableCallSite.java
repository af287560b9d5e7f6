package java.lang.invoke;

/** A call site whose target may be replaced by one of the same type. */
public class MutableCallSite extends CallSite {
  /** A site of the type whose target throws IllegalStateException until one is set. */
  public MutableCallSite(MethodType type) {
    super(type);
  }

  /** A site whose first target is the handle. */
  public MutableCallSite(MethodHandle target) {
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

  /**
   * Makes the sites' current targets seen by every thread; this library's sites read their
   * targets under the site's lock, so every thread already sees them.
   */
  public static void syncAll(MutableCallSite[] sites) {
    for (MutableCallSite site : sites) {
      if (site == null) {
        throw new NullPointerException();
      }
    }
  }
}
