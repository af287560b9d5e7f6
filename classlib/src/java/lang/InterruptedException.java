package java.lang;

/** The InterruptedException of the platform's exception hierarchy. */
public class InterruptedException extends Exception {
  public InterruptedException() {
    super();
  }

  public InterruptedException(String message) {
    super(message);
  }
}
