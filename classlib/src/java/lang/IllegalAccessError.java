package java.lang;

/** The IllegalAccessError of the platform's exception hierarchy. */
public class IllegalAccessError extends IncompatibleClassChangeError {
  public IllegalAccessError() {
    super();
  }

  public IllegalAccessError(String message) {
    super(message);
  }
}
