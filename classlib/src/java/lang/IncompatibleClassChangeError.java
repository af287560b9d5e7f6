package java.lang;

/** The IncompatibleClassChangeError of the platform's exception hierarchy. */
public class IncompatibleClassChangeError extends LinkageError {
  public IncompatibleClassChangeError() {
    super();
  }

  public IncompatibleClassChangeError(String message) {
    super(message);
  }
}
