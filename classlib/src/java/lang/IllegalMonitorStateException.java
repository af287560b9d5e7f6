package java.lang;

/** The IllegalMonitorStateException of the platform's exception hierarchy. */
public class IllegalMonitorStateException extends RuntimeException {
  public IllegalMonitorStateException() {
    super();
  }

  public IllegalMonitorStateException(String message) {
    super(message);
  }
}
