package java.lang.reflect;

/** Thrown when a class file's MethodParameters data cannot be a method's parameters. */
public class MalformedParametersException extends RuntimeException {
  private static final long serialVersionUID = 20130919L;

  public MalformedParametersException() {}

  public MalformedParametersException(String reason) {
    super(reason);
  }
}
