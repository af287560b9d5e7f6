package java.lang;

/** The SecurityException of the platform's exception hierarchy. */
public class SecurityException extends RuntimeException {
  public SecurityException() {
    super();
  }

  public SecurityException(String message) {
    super(message);
  }

  public SecurityException(String message, Throwable cause) {
    super(message, cause);
  }

  public SecurityException(Throwable cause) {
    super(cause);
  }
}
