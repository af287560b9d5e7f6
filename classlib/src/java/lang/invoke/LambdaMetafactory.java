package java.lang.invoke;

/**
 * Bootstrap methods of lambda expressions and method references: each site gets a class of its
 * own implementing the functional interface, defined with the caller as its host.
 */
public final class LambdaMetafactory {
  public static final int FLAG_SERIALIZABLE = 1;
  public static final int FLAG_MARKERS = 2;
  public static final int FLAG_BRIDGES = 4;

  public LambdaMetafactory() {}

  /** The call site of a lambda or method reference whose interface needs no extras. */
  public static CallSite metafactory(MethodHandles.Lookup caller, String invokedName,
      MethodType invokedType, MethodType samMethodType, MethodHandle implMethod,
      MethodType instantiatedMethodType) throws LambdaConversionException {
    return new ConstantCallSite(LambdaClassWriter.spin(caller.lookupClass(), invokedName,
        invokedType, samMethodType, implMethod, instantiatedMethodType));
  }

  /**
   * The call site of a lambda or method reference with extras: {@code args} holds the
   * interface method's type, the implementation, the instantiated type, the flags, then, with
   * {@link #FLAG_MARKERS}, a count and that many marker interfaces, then, with
   * {@link #FLAG_BRIDGES}, a count and that many bridge method types.
   */
  public static CallSite altMetafactory(MethodHandles.Lookup caller, String invokedName,
      MethodType invokedType, Object... args) throws LambdaConversionException {
    MethodType samMethodType = (MethodType) args[0];
    MethodHandle implMethod = (MethodHandle) args[1];
    MethodType instantiatedMethodType = (MethodType) args[2];
    int flags = (Integer) args[3];
    int at = 4;
    Class<?>[] markers = new Class<?>[0];
    if ((flags & FLAG_MARKERS) != 0) {
      int count = (Integer) args[at++];
      markers = new Class<?>[count];
      for (int i = 0; i < count; i++) {
        markers[i] = (Class<?>) args[at++];
      }
    }
    MethodType[] bridges = new MethodType[0];
    if ((flags & FLAG_BRIDGES) != 0) {
      int count = (Integer) args[at++];
      bridges = new MethodType[count];
      for (int i = 0; i < count; i++) {
        bridges[i] = (MethodType) args[at++];
      }
    }
    return new ConstantCallSite(LambdaClassWriter.spin(caller.lookupClass(), invokedName,
        invokedType, samMethodType, implMethod, instantiatedMethodType,
        (flags & FLAG_SERIALIZABLE) != 0, markers, bridges));
  }
}
