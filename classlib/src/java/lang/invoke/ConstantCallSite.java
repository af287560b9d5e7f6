package java.lang.invoke;

/** A call site whose target never changes. */
public class ConstantCallSite extends CallSite {
  /** A call site of the permanent target. */
  public ConstantCallSite(MethodHandle target) {
    super(target);
  }

  @Override
  public final MethodHandle getTarget() {
    return target;
  }

  /** Always throws: the target of a constant call site is permanent. */
  @Override
  public final void setTarget(MethodHandle ignore) {
    throw new UnsupportedOperationException();
  }

  /** The target itself: it never changes. */
  @Override
  public final MethodHandle dynamicInvoker() {
    return target;
  }
}
