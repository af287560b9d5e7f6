package java.nio;

/** Thrown by a buffer operation: see the buffer classes. */
public class BufferOverflowException extends RuntimeException {
  public BufferOverflowException() {}
}
