package java.lang;

/** The NoSuchMethodError of the platform's exception hierarchy. */
public class NoSuchMethodError extends IncompatibleClassChangeError {
  public NoSuchMethodError() {
    super();
  }

  public NoSuchMethodError(String message) {
    super(message);
  }
}
