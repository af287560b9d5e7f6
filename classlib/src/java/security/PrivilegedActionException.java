package java.security;

/** Carries the checked exception that a privileged action threw. */
public class PrivilegedActionException extends Exception {
  private final Exception exception;

  public PrivilegedActionException(Exception exception) {
    super((Throwable) null);
    this.exception = exception;
  }

  public Exception getException() {
    return exception;
  }

  @Override
  public Throwable getCause() {
    return exception;
  }

  @Override
  public String toString() {
    String s = getClass().getName();
    return (exception != null) ? (s + ": " + exception.toString()) : s;
  }
}
