package java.lang;

/** An exception escaped a static initialiser. */
public class ExceptionInInitializerError extends LinkageError {
  private Throwable exception;

  public ExceptionInInitializerError() {
    initCause(null);
  }

  public ExceptionInInitializerError(Throwable thrown) {
    initCause(null);
    this.exception = thrown;
  }

  public ExceptionInInitializerError(String message) {
    super(message);
    initCause(null);
  }

  public Throwable getException() {
    return exception;
  }

  @Override
  public Throwable getCause() {
    return exception;
  }
}
