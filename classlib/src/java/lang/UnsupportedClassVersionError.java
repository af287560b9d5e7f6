package java.lang;

/** The UnsupportedClassVersionError of the platform's exception hierarchy. */
public class UnsupportedClassVersionError extends ClassFormatError {
  public UnsupportedClassVersionError() {
    super();
  }

  public UnsupportedClassVersionError(String message) {
    super(message);
  }
}
