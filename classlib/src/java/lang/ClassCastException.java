package java.lang;

/** The ClassCastException of the platform's exception hierarchy. */
public class ClassCastException extends RuntimeException {
  public ClassCastException() {
    super();
  }

  public ClassCastException(String message) {
    super(message);
  }
}
