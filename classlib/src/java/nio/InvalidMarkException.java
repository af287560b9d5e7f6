package java.nio;

/** Thrown by a buffer operation: see the buffer classes. */
public class InvalidMarkException extends IllegalStateException {
  public InvalidMarkException() {}
}
