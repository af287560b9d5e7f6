package java.nio;

/** Thrown by a buffer operation: see the buffer classes. */
public class ReadOnlyBufferException extends UnsupportedOperationException {
  public ReadOnlyBufferException() {}
}
