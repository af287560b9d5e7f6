package java.lang;

/** The NullPointerException of the platform's exception hierarchy. */
public class NullPointerException extends RuntimeException {
  public NullPointerException() {
    super();
  }

  public NullPointerException(String message) {
    super(message);
  }
}
