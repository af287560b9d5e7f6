package java.lang.invoke;

import java.util.List;

/**
 * A typed reference to a method, constructor, field or combination of handles. Every handle of
 * this library invokes through {@link #invokeBoxed}: its arguments boxed as its type says, its
 * result boxed (null for void).
 */
public abstract class MethodHandle {
  final LambdaForm form;
  private final MethodType type;

  MethodHandle(MethodType type, LambdaForm form) {
    if (type == null) {
      throw new NullPointerException();
    }
    this.type = type;
    this.form = form;
  }

  /** The type of this handle. */
  public MethodType type() {
    return type;
  }

  /**
   * Calls the handle with arguments and result of exactly the call site's type; compiled code
   * reaches the handle through the site's invoker.
   */
  public final native Object invokeExact(Object... args) throws Throwable;

  /** Calls the handle with arguments and result adapted as {@link #asType} adapts them. */
  public final native Object invoke(Object... args) throws Throwable;

  /** Calls the handle with boxed arguments of exactly its type: the result boxed. */
  abstract Object invokeBoxed(Object[] args) throws Throwable;

  /** Calls the handle adapted to as many Object parameters as there are arguments. */
  public Object invokeWithArguments(Object... arguments) throws Throwable {
    Object[] args = arguments == null ? new Object[0] : arguments;
    return asType(MethodType.genericMethodType(args.length)).invokeBoxed(args.clone());
  }

  /** {@link #invokeWithArguments(Object...)} over the list's elements. */
  public Object invokeWithArguments(List<?> arguments) throws Throwable {
    return invokeWithArguments(arguments.toArray());
  }

  /**
   * This handle adapted to the new type: arguments and result cast, boxed, unboxed or widened
   * as needed; a void result becomes null or zero, a result the new type has none of is
   * dropped.
   */
  public MethodHandle asType(MethodType newType) {
    if (newType.equals(type)) {
      return this;
    }
    if (!Conversions.canConvert(type, newType)) {
      throw new WrongMethodTypeException("cannot convert " + this + " to " + newType);
    }
    return new Adapters.AsType(this, newType);
  }

  /**
   * A handle taking, in place of the last {@code arrayLength} parameters, one array of
   * {@code arrayType} that is spread into them.
   */
  public MethodHandle asSpreader(Class<?> arrayType, int arrayLength) {
    int n = type.parameterCount();
    if (arrayType == null) {
      throw new NullPointerException();
    }
    if (!arrayType.isArray()) {
      throw new IllegalArgumentException("not an array type: " + arrayType.getName());
    }
    if (arrayLength < 0 || arrayLength > n) {
      throw new IllegalArgumentException("bad spread array length");
    }
    MethodType spread = type.dropParameterTypes(n - arrayLength, n)
        .appendParameterTypes(arrayType);
    Class<?> element = arrayType.getComponentType();
    for (int i = n - arrayLength; i < n; i++) {
      if (!Conversions.canConvert(element, type.parameterType(i))) {
        throw new WrongMethodTypeException("cannot convert " + this + " to " + spread);
      }
    }
    return new Adapters.Spreader(this, spread, arrayLength);
  }

  /**
   * A handle taking, in place of the trailing array parameter of {@code arrayType}, that many
   * parameters of its element type, collected into a new array.
   */
  public MethodHandle asCollector(Class<?> arrayType, int arrayLength) {
    int n = type.parameterCount();
    if (n == 0 || !type.parameterType(n - 1).isAssignableFrom(arrayType)
        || !arrayType.isArray()) {
      throw new IllegalArgumentException("array type not assignable to trailing argument: "
          + this + ", " + arrayType.getSimpleName());
    }
    if (arrayLength < 0) {
      throw new IllegalArgumentException("bad collect count");
    }
    Class<?>[] element = new Class<?>[arrayLength];
    java.util.Arrays.fill(element, arrayType.getComponentType());
    MethodType collected =
        type.dropParameterTypes(n - 1, n).appendParameterTypes(element);
    return new Adapters.Collector(this, collected, arrayType);
  }

  /** Whether this handle collects trailing arguments into its last array parameter. */
  public boolean isVarargsCollector() {
    return false;
  }

  /** A handle of this one's type that also accepts its trailing array's elements one by one. */
  public MethodHandle asVarargsCollector(Class<?> arrayType) {
    int n = type.parameterCount();
    if (n == 0 || !arrayType.isArray()
        || !type.parameterType(n - 1).isAssignableFrom(arrayType)) {
      throw new IllegalArgumentException("not an array type: " + arrayType.getName());
    }
    return new Adapters.Varargs(asFixedArity(), arrayType);
  }

  /** This handle without variable arity. */
  public MethodHandle asFixedArity() {
    return this;
  }

  /** A handle of this one with its leading reference parameter bound to {@code x}. */
  public MethodHandle bindTo(Object x) {
    if (type.parameterCount() == 0 || type.parameterType(0).isPrimitive()) {
      throw new IllegalArgumentException("no leading reference parameter");
    }
    Conversions.checkValue(type.parameterType(0), x);
    return new Adapters.Insert(this, 0, new Object[] {x});
  }

  @Override
  public String toString() {
    return "MethodHandle" + type;
  }
}
