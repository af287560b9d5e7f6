package java.lang;

/** The AbstractMethodError of the platform's exception hierarchy. */
public class AbstractMethodError extends IncompatibleClassChangeError {
  public AbstractMethodError() {
    super();
  }

  public AbstractMethodError(String message) {
    super(message);
  }
}
