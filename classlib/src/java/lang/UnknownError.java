package java.lang;

/** The UnknownError of the platform's exception hierarchy. */
public class UnknownError extends VirtualMachineError {
  public UnknownError() {
    super();
  }

  public UnknownError(String message) {
    super(message);
  }
}
