package java.lang;

/** The ArithmeticException of the platform's exception hierarchy. */
public class ArithmeticException extends RuntimeException {
  public ArithmeticException() {
    super();
  }

  public ArithmeticException(String message) {
    super(message);
  }
}
