package java.lang.invoke;

/** A call site whose target never changes. */
public class ConstantCallSite extends CallSite {
  /** A call site of the permanent target. */
  public ConstantCallSite(MethodHandle target) {
    super(target);
  }

  /**
   * A call site of the type whose permanent target is what the hook answers when called with
   * the new site.
   */
  protected ConstantCallSite(MethodType targetType, MethodHandle createTargetHook)
      throws Throwable {
    super(targetType);
    Object made = createTargetHook.asType(MethodType.methodType(Object.class, CallSite.class))
        .invokeWithArguments(this);
    MethodHandle newTarget = (MethodHandle) made;
    checkTarget(newTarget);
    target = newTarget;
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
