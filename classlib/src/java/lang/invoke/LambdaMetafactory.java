package java.lang.invoke;

/**
 * Bootstrap methods of lambda expressions and method references: each site gets a class of its
 * own implementing the functional interface, defined with the caller as its host.
 */
public final class LambdaMetafactory {
  public static final int FLAG_SERIALIZABLE = 1;
  public static final int FLAG_MARKERS = 2;
  public static final int FLAG_BRIDGES = 4;

  private LambdaMetafactory() {}

  /** The call site of a lambda or method reference whose interface needs no extras. */
  public static CallSite metafactory(MethodHandles.Lookup caller, String invokedName,
      MethodType invokedType, MethodType samMethodType, MethodHandle implMethod,
      MethodType instantiatedMethodType) throws LambdaConversionException {
    return new ConstantCallSite(LambdaClassWriter.spin(caller.lookupClass(), invokedName,
        invokedType, samMethodType, implMethod, instantiatedMethodType));
  }
}
