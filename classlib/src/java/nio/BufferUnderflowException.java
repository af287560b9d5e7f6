package java.nio;

/** Thrown by a buffer operation: see the buffer classes. */
public class BufferUnderflowException extends RuntimeException {
  public BufferUnderflowException() {}
}
