package java.lang;

/** The StackOverflowError of the platform's exception hierarchy. */
public class StackOverflowError extends VirtualMachineError {
  public StackOverflowError() {
    super();
  }

  public StackOverflowError(String message) {
    super(message);
  }
}
