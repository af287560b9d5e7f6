package java.lang;

/** The ClassFormatError of the platform's exception hierarchy. */
public class ClassFormatError extends LinkageError {
  public ClassFormatError() {
    super();
  }

  public ClassFormatError(String message) {
    super(message);
  }
}
