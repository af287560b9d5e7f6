package java.lang;

/** The InstantiationError of the platform's exception hierarchy. */
public class InstantiationError extends IncompatibleClassChangeError {
  public InstantiationError() {
    super();
  }

  public InstantiationError(String message) {
    super(message);
  }
}
