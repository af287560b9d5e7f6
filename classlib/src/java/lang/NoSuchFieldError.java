package java.lang;

/** The NoSuchFieldError of the platform's exception hierarchy. */
public class NoSuchFieldError extends IncompatibleClassChangeError {
  public NoSuchFieldError() {
    super();
  }

  public NoSuchFieldError(String message) {
    super(message);
  }
}
