package java.lang;

/** The UnsatisfiedLinkError of the platform's exception hierarchy. */
public class UnsatisfiedLinkError extends LinkageError {
  public UnsatisfiedLinkError() {
    super();
  }

  public UnsatisfiedLinkError(String message) {
    super(message);
  }
}
