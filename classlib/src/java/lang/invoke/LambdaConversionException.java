package java.lang.invoke;

/** Thrown when a lambda's implementation cannot be adapted to its interface. */
public class LambdaConversionException extends Exception {
  private static final long serialVersionUID = 300L;

  public LambdaConversionException() {}

  public LambdaConversionException(String message) {
    super(message);
  }

  public LambdaConversionException(String message, Throwable cause) {
    super(message, cause);
  }

  public LambdaConversionException(Throwable cause) {
    super(cause);
  }

  public LambdaConversionException(
      String message, Throwable cause, boolean enableSuppression, boolean writableStackTrace) {
    super(message, cause, enableSuppression, writableStackTrace);
  }
}
