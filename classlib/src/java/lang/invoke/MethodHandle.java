package java.lang.invoke;

/**
 * A typed reference to a method, constructor or field. Handles of this library are made by
 * method-handle constants and bootstrap linking; their direct invocation is not offered.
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

  @Override
  public String toString() {
    return "MethodHandle" + type;
  }
}
