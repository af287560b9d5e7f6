package java.lang;

/** The IllegalThreadStateException of the platform's exception hierarchy. */
public class IllegalThreadStateException extends IllegalArgumentException {
  public IllegalThreadStateException() {
    super();
  }

  public IllegalThreadStateException(String message) {
    super(message);
  }
}
