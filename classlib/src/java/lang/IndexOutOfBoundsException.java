package java.lang;

/** The IndexOutOfBoundsException of the platform's exception hierarchy. */
public class IndexOutOfBoundsException extends RuntimeException {
  public IndexOutOfBoundsException() {
    super();
  }

  public IndexOutOfBoundsException(String message) {
    super(message);
  }
}
