package java.util;

/** The NoSuchElementException of the platform's exception hierarchy. */
public class NoSuchElementException extends RuntimeException {
  public NoSuchElementException() {
    super();
  }

  public NoSuchElementException(String message) {
    super(message);
  }
}
