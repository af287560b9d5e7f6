package java.lang;

/** The BootstrapMethodError of the platform's exception hierarchy. */
public class BootstrapMethodError extends LinkageError {
  public BootstrapMethodError() {
    super();
  }

  public BootstrapMethodError(String message) {
    super(message);
  }

  public BootstrapMethodError(String message, Throwable cause) {
    super(message, cause);
  }

  public BootstrapMethodError(Throwable cause) {
    super(cause == null ? null : cause.toString());
    initCause(cause);
  }
}
