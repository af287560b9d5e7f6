package java.io;

/** Thrown when an unrecoverable input or output error occurs. */
public class IOError extends Error {
  public IOError(Throwable cause) {
    super(cause);
  }
}
