package java.io;

/** An input or output operation was interrupted. */
public class InterruptedIOException extends IOException {
  /** How many bytes were transferred before the interruption. */
  public int bytesTransferred = 0;

  public InterruptedIOException() {
    super();
  }

  public InterruptedIOException(String message) {
    super(message);
  }
}
