package java.lang;

/** The NegativeArraySizeException of the platform's exception hierarchy. */
public class NegativeArraySizeException extends RuntimeException {
  public NegativeArraySizeException() {
    super();
  }

  public NegativeArraySizeException(String message) {
    super(message);
  }
}
