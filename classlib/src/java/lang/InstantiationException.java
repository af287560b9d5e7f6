package java.lang;

/** The InstantiationException of the platform's exception hierarchy. */
public class InstantiationException extends ReflectiveOperationException {
  public InstantiationException() {
    super();
  }

  public InstantiationException(String message) {
    super(message);
  }
}
