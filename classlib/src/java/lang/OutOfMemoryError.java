package java.lang;

/** The OutOfMemoryError of the platform's exception hierarchy. */
public class OutOfMemoryError extends VirtualMachineError {
  public OutOfMemoryError() {
    super();
  }

  public OutOfMemoryError(String message) {
    super(message);
  }
}
