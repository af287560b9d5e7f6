package java.lang;

/** The NoSuchMethodException of the platform's exception hierarchy. */
public class NoSuchMethodException extends ReflectiveOperationException {
  public NoSuchMethodException() {
    super();
  }

  public NoSuchMethodException(String message) {
    super(message);
  }
}
