package java.lang;

/** The NoClassDefFoundError of the platform's exception hierarchy. */
public class NoClassDefFoundError extends LinkageError {
  public NoClassDefFoundError() {
    super();
  }

  public NoClassDefFoundError(String message) {
    super(message);
  }
}
