package java.lang;

/** The VerifyError of the platform's exception hierarchy. */
public class VerifyError extends LinkageError {
  public VerifyError() {
    super();
  }

  public VerifyError(String message) {
    super(message);
  }
}
