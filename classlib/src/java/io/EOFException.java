package java.io;

/** The EOFException of the platform's exception hierarchy. */
public class EOFException extends IOException {
  public EOFException() {
    super();
  }

  public EOFException(String message) {
    super(message);
  }
}
