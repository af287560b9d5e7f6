package java.lang;

/** The InternalError of the platform's exception hierarchy. */
public class InternalError extends VirtualMachineError {
  public InternalError() {
    super();
  }

  public InternalError(String message) {
    super(message);
  }

  public InternalError(String message, Throwable cause) {
    super(message, cause);
  }

  public InternalError(Throwable cause) {
    super(cause);
  }
}
